import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { fakeBackend, settle, startStore } from '../../../../tests/fake';
import { appStore } from '../../../lib/appStore';
import type { Settings } from '../../../lib/types';
import { ipcError } from '../../../testing/fakeBackend';
import { AiPage } from './AiPage';

const gemini = (change: Partial<Settings['gemini']>) => (s: Settings): Settings => ({ ...s, gemini: { ...s.gemini, ...change } });

async function open(settings?: (s: Settings) => Settings) {
  const backend = fakeBackend({ settings });
  await startStore();
  render(<AiPage />);
  await settle();
  return backend;
}

const stored = () => appStore.getState().settings!;

describe('AiPage', () => {
  it('asks once before the text leaves the computer; cancelling changes nothing', async () => {
    const backend = await open();
    await userEvent.click(screen.getByRole('switch', { name: 'Nachbearbeitung' }));
    const dialog = screen.getByRole('dialog', { name: 'Der erkannte Text geht an Gemini' });
    expect(screen.getByRole('button', { name: 'Verstanden, einschalten' })).toHaveFocus();
    await userEvent.keyboard('{Escape}');
    expect(dialog).not.toBeInTheDocument();
    expect(backend.callsOf('save_settings')).toHaveLength(0);

    await userEvent.click(screen.getByRole('switch', { name: 'Nachbearbeitung' }));
    await userEvent.click(screen.getByRole('button', { name: 'Verstanden, einschalten' }));
    await settle();
    expect([stored().mode, stored().gemini.enabled, stored().gemini.cloudAcknowledged]).toEqual(['ai_enhanced', true, true]);
    expect(screen.getByText('an · Gemini')).toBeInTheDocument();
  });

  it('switches on at once for an own service on this computer', async () => {
    await open(gemini({ provider: 'openai_compatible', openaiBaseUrl: 'http://127.0.0.1:1234/v1' }));
    expect(screen.getByRole('button', { name: /Was auf diesem Rechner bleibt/ })).toBeInTheDocument();
    await userEvent.click(screen.getByRole('switch', { name: 'Nachbearbeitung' }));
    await settle();
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect([stored().mode, stored().gemini.cloudAcknowledged]).toEqual(['ai_enhanced', false]);
  });

  it('stores Zarvo when the empty command-word field is left untouched, and parses the substitute forms', async () => {
    const backend = await open();
    const word = screen.getByRole('textbox', { name: 'Befehlswort' });
    expect(word).toHaveValue('Zarvo');
    await userEvent.click(word);
    await userEvent.tab();
    await settle();
    expect(stored().gemini.commandWord).toBe('Zarvo');

    const forms = screen.getByRole('textbox', { name: 'Ersatzschreibweisen' });
    await userEvent.type(forms, ' Sarvo ,, Zavo ,');
    await userEvent.tab();
    await settle();
    expect(stored().gemini.commandWordAliases).toEqual(['Sarvo', 'Zavo']);
    const saves = backend.callsOf('save_settings').length;
    await userEvent.clear(forms);
    await userEvent.type(forms, 'Sarvo,Zavo');
    await userEvent.tab();
    await settle();
    expect(backend.callsOf('save_settings')).toHaveLength(saves);
  });

  it('names the prompt key, or the settings when there is none', async () => {
    await open((s) => ({ ...s, hotkey: { ...s.hotkey, prompt: ' ' } }));
    await userEvent.click(screen.getByRole('button', { name: /Was Befehle können/ }));
    expect(screen.getByText(/die Prompt-Taste aus den Einstellungen/)).toBeInTheDocument();
  });

  it('warns that a remote plain-HTTP service would carry text and key in clear', async () => {
    await open(gemini({ provider: 'openai_compatible', openaiBaseUrl: 'https://api.example.com/v1' }));
    const address = screen.getByRole('textbox', { name: 'Adresse des eigenen Dienstes' });
    expect(screen.queryByText(/Unverschlüsselt/)).not.toBeInTheDocument();
    await userEvent.clear(address);
    await userEvent.type(address, 'http://api.example.com/v1');
    expect(screen.getByRole('alert')).toHaveTextContent('Unverschlüsselt');
    expect(screen.getByRole('alert')).toHaveTextContent('den Schlüssel sendet Zarvo Dedev dorthin nicht mit');
    await userEvent.clear(address);
    await userEvent.type(address, 'http://localhost:1234/v1');
    expect(screen.queryByText(/Unverschlüsselt/)).not.toBeInTheDocument();
  });

  it('shows a refused key in the banner and does not read the key flags again', async () => {
    const backend = await open();
    backend.fail('set_gemini_key', ipcError('config_invalid', 'Das sieht nicht nach einem Google-API-Schlüssel aus.'));
    const reads = backend.callsOf('has_gemini_key').length;
    await userEvent.type(screen.getByLabelText('Gemini-API-Schlüssel'), 'falsch');
    await userEvent.tab();
    await settle();
    expect(appStore.getState().error).toEqual({
      kind: 'config_invalid',
      message: 'Das sieht nicht nach einem Google-API-Schlüssel aus.',
      hint: null,
      recoverable: true,
    });
    expect(backend.callsOf('has_gemini_key')).toHaveLength(reads);
  });

  it('stores a key, then fetches the list again with force', async () => {
    const backend = await open();
    backend.respond('has_gemini_key', () => backend.callsOf('set_gemini_key').length > 0);
    await userEvent.type(screen.getByLabelText('Gemini-API-Schlüssel'), '  AIzaSyTest  ');
    await userEvent.tab();
    await settle();
    expect(backend.callsOf('set_gemini_key').at(-1)!.args).toEqual({ key: 'AIzaSyTest' });
    expect(screen.getByLabelText('Gemini-API-Schlüssel')).toHaveValue('');
    expect(screen.getByText('eingerichtet')).toBeInTheDocument();
    expect(backend.callsOf('list_gemini_models').length).toBeGreaterThan(0);
  });
});
