import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { fakeBackend } from '../../tests/fake';
import { ipcError } from '../testing/fakeBackend';
import { defaultSettings } from '../testing/records';
import { appStore } from './appStore';
import type { Settings } from './types';
import { useSettingsPatch } from './useSettingsPatch';

const rename = (s: Settings): Settings => ({ ...s, general: { ...s.general, userName: '  Alex ' } });

describe('useSettingsPatch', () => {
  it('sends the whole record and adopts only what the back end returns', async () => {
    const backend = fakeBackend();
    backend.respond('save_settings', ({ settings }) => rename({ ...(settings as Settings), mode: 'ai_enhanced' }));
    appStore.setSettings(defaultSettings());
    const { result } = renderHook(() => useSettingsPatch());
    let pending: Promise<void> = Promise.resolve();
    act(() => {
      pending = result.current.patch(rename);
    });
    expect(result.current.saving).toBe(true);
    expect(appStore.getState().settings?.general.userName).toBeNull();
    await act(() => pending);
    expect(backend.callsOf('save_settings')[0].args.settings).toEqual(rename(defaultSettings()));
    expect(result.current.settings?.mode).toBe('ai_enhanced');
    expect(result.current.saving).toBe(false);
  });

  it.each([
    ['an IpcError', ipcError('hotkey_invalid', 'Die Tastenkombination „X“ ist ungültig.'), { kind: 'hotkey_invalid', recoverable: false }],
    ['a plain text', 'Netz weg', { kind: 'unknown', message: 'Netz weg', hint: null, recoverable: false }],
  ])('shows %s in the banner and keeps the stored settings', async (_, rejection, error) => {
    const backend = fakeBackend();
    backend.fail('save_settings', rejection);
    const before = defaultSettings();
    appStore.setSettings(before);
    const { result } = renderHook(() => useSettingsPatch());
    await act(() => result.current.patch(rename));
    expect(appStore.getState().settings).toBe(before);
    expect(appStore.getState().error).toMatchObject(error);
    expect(result.current.saving).toBe(false);
  });

  it('does nothing without settings', async () => {
    const backend = fakeBackend();
    const { result } = renderHook(() => useSettingsPatch());
    await act(() => result.current.patch(rename));
    expect(backend.callsOf('save_settings')).toHaveLength(0);
  });
});
