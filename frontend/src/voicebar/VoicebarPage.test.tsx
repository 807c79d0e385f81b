import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { emit, fakeBackend, settle } from '../../tests/fake';
import { ipcError } from '../testing/fakeBackend';
import { defaultSettings } from '../testing/records';
import { VoicebarPage } from './VoicebarPage';

describe('voice bar page', () => {
  it('takes the state after subscribing, follows the events and stops or cancels the session', async () => {
    const backend = fakeBackend({
      settings: (s) => ({ ...s, appearance: { ...s.appearance, barStyle: 'minimal', barPosition: 'middle_right' } }),
    });
    backend.respond('get_session_state', () => 'recording');
    render(<VoicebarPage />);
    await settle();
    expect(backend.calls.map((c) => c.cmd).filter((cmd) => cmd.startsWith('get_'))).toEqual([
      'get_settings',
      'get_session_state',
      'get_settings', // the answer took the bar out of idle
    ]);
    expect(screen.getByRole('status')).toHaveAccessibleName('Höre zu');
    // Upright and minimal: 40 px thick, no "Fertig".
    expect(screen.getByRole('status')).toHaveStyle({ width: '40px' });
    expect(screen.queryByRole('button', { name: 'Fertig' })).not.toBeInTheDocument();

    await emit(backend, 'auftrag_changed', 'Prompt');
    expect(screen.getByRole('status')).toHaveAccessibleName('Auftrag …');
    await userEvent.click(screen.getByRole('button', { name: 'Aufnahme verwerfen' }));
    expect(backend.callsOf('cancel_session')).toHaveLength(1);
    expect(backend.callsOf('set_voicebar_klickzone').length).toBeGreaterThan(0);

    await emit(backend, 'state_changed', 'post_processing');
    expect(screen.getByRole('status')).toHaveAccessibleName('Formuliere …');
  });

  it('reads the appearance again whenever the state crosses idle', async () => {
    const backend = fakeBackend();
    render(<VoicebarPage />);
    await settle();
    expect(backend.callsOf('get_settings')).toHaveLength(1);
    await emit(backend, 'state_changed', 'recording');
    await emit(backend, 'state_changed', 'processing');
    expect(backend.callsOf('get_settings')).toHaveLength(2);
    const compact = { ...defaultSettings(), appearance: { ...defaultSettings().appearance, barCompact: true } };
    backend.respond('get_settings', () => compact);
    await emit(backend, 'state_changed', 'idle');
    await emit(backend, 'state_changed', 'recording');
    expect(backend.callsOf('get_settings')).toHaveLength(4);
    // Compact now: no status word and no "Fertig".
    expect(screen.queryByRole('button', { name: 'Fertig' })).not.toBeInTheDocument();
  });

  it('keeps its last state when commands fail', async () => {
    const backend = fakeBackend();
    for (const cmd of ['get_settings', 'get_session_state', 'stop_session', 'set_voicebar_klickzone'])
      backend.fail(cmd, ipcError('internal', 'kaputt'));
    render(<VoicebarPage />);
    await settle();
    await emit(backend, 'state_changed', 'recording');
    await userEvent.click(screen.getByRole('button', { name: 'Fertig' }));
    await settle();
    expect(screen.getByRole('status')).toHaveAccessibleName('Höre zu');
    expect(screen.getByRole('status')).toHaveStyle({ minWidth: '384px' });
  });
});
