import { act, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { fakeBackend, settle } from '../../tests/fake';
import { appStore } from '../lib/appStore';
import { ipcError } from '../testing/fakeBackend';
import type { Settings } from '../lib/types';
import { App } from './App';

const setUp = (s: Settings): Settings => ({ ...s, general: { ...s.general, onboardingCompleted: true } });

async function renderApp() {
  render(<App />);
  expect(screen.getByText('Wird gestartet …')).toBeInTheDocument();
  await settle();
}

describe('App', () => {
  it('shows the shell with the start error when get_settings fails', async () => {
    const backend = fakeBackend();
    backend.fail('get_settings', ipcError('internal', 'Interner Fehler: Einstellungen fehlen'));
    await renderApp();
    expect(screen.getByRole('navigation', { name: 'Bereiche' })).toBeInTheDocument();
    const banner = screen.getByRole('alert');
    expect(banner).toHaveTextContent('Interner Fehler: Einstellungen fehlen');
    expect(banner).toHaveTextContent('Starte Zarvo Dedev neu.');
    expect(screen.queryByRole('region', { name: 'Ersteinrichtung' })).not.toBeInTheDocument();
    expect(screen.getByText('Tastenkombination unbekannt')).toBeInTheDocument();
  });

  it('shows the first-run guide while the onboarding is not completed', async () => {
    fakeBackend();
    await renderApp();
    expect(screen.getByRole('region', { name: 'Ersteinrichtung' })).toBeInTheDocument();
    expect(screen.getByRole('heading', { name: 'Willkommen bei Zarvo Dedev' })).toBeInTheDocument();
    expect(screen.queryByRole('navigation')).not.toBeInTheDocument();
  });

  it.each([
    ['with a download running, the preparing screen', true],
    ['without progress, straight the shell', false],
  ])('after finishing the guide shows %s', async (_, downloading) => {
    fakeBackend();
    await renderApp();
    if (downloading)
      act(() =>
        appStore.setState({ modelProgress: { modelId: 'large-v3-turbo', phase: 'downloading', doneBytes: 1, totalBytes: 9 } }),
      );
    act(() => appStore.setSettings(setUp(appStore.getState().settings!)));
    expect(screen.queryByRole('navigation') === null).toBe(downloading);
    if (downloading) {
      expect(screen.getByRole('region', { name: 'Zarvo Dedev wird vorbereitet' })).toHaveAttribute('aria-busy', 'true');
      expect(screen.getByText('Large v3 Turbo (F16)')).toBeInTheDocument();
      expect(screen.getByRole('heading', { name: 'Gleich geht es los' })).toBeInTheDocument();
      // The screen stays after the download ended, now saying that all is ready.
      act(() => appStore.clearModelProgress());
      expect(screen.getByRole('heading', { name: 'Alles bereit' })).toBeInTheDocument();
      act(() => screen.getByRole('button', { name: 'Zarvo Dedev öffnen' }).click());
      expect(screen.getByRole('navigation', { name: 'Bereiche' })).toBeInTheDocument();
    }
  });

  it('switches the glass and motion attributes on the document root', async () => {
    fakeBackend({ settings: setUp });
    await renderApp();
    const root = document.documentElement;
    expect(root).not.toHaveAttribute('data-glas');
    const withAppearance = (change: Partial<Settings['appearance']>) => {
      const settings = appStore.getState().settings!;
      act(() => appStore.setSettings({ ...settings, appearance: { ...settings.appearance, ...change } }));
    };
    withAppearance({ cardGlass: false, animations: false });
    expect(root).toHaveAttribute('data-glas', 'aus');
    expect(root).toHaveAttribute('data-bewegung', 'aus');
    withAppearance({ cardGlass: true });
    expect(root).not.toHaveAttribute('data-glas');
    expect(root).toHaveAttribute('data-bewegung', 'aus');
  });
});
