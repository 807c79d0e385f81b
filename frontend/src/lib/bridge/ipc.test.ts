import { describe, expect, it } from 'vitest';
import { fakeBackend } from '../../../tests/fake';
import * as api from './commands';
import { invokeCommand, IpcError } from './ipc';

describe('invokeCommand error normalisation', () => {
  const boom = new Error('Verbindung weg');
  it.each([
    ['plain text', 'kaputt', { kind: 'unknown', message: 'kaputt', hint: null, recoverable: false }],
    ['an error object', boom, { kind: 'unknown', message: 'Verbindung weg', hint: null, recoverable: false }],
    [
      'a complete error record',
      { kind: 'model_missing', message: 'Das Whisper-Modell wurde nicht gefunden.', hint: 'Lade es.', recoverable: true },
      { kind: 'model_missing', message: 'Das Whisper-Modell wurde nicht gefunden.', hint: 'Lade es.', recoverable: true },
    ],
    [
      'a record without hint',
      { kind: 'cancelled', message: 'Der Vorgang wurde abgebrochen.', recoverable: false },
      { kind: 'cancelled', message: 'Der Vorgang wurde abgebrochen.', hint: undefined, recoverable: false },
    ],
    ['a record whose kind is no text', { kind: 7, message: 'x' }, { kind: 'unknown', message: '[object Object]' }],
    ['null', null, { kind: 'unknown', message: 'null', hint: null, recoverable: false }],
    ['a number', 42, { kind: 'unknown', message: '42', hint: null, recoverable: false }],
  ])('turns %s into an IpcError', async (_, rejection, expected) => {
    const backend = fakeBackend();
    backend.fail('get_settings', rejection);
    const failure = await invokeCommand('get_settings').catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(IpcError);
    expect((failure as IpcError).name).toBe('IpcError');
    expect(failure).toMatchObject(expected);
    if ('hint' in expected && expected.hint === undefined) expect((failure as IpcError).hint).toBeUndefined();
  });

  it('rejects with an IpcError when there is no channel to the program', async () => {
    const failure = await invokeCommand('get_settings').catch((e: unknown) => e);
    expect(failure).toMatchObject({ kind: 'unknown', message: 'Kein Befehlskanal zum Programm vorhanden.' });
  });

  it('resolves with the reply value', async () => {
    fakeBackend();
    await expect(api.getSessionState()).resolves.toBe('idle');
  });
});

describe('command wrappers', () => {
  it.each([
    ['addon_view_action without item', () => api.addonViewAction('notizen', 'leeren'), { id: 'notizen', action: 'leeren', item: null }],
    ['start_input_monitor without device', () => api.startInputMonitor(), { device: null }],
    ['nachbessern without instruction', () => api.nachbessern('Prompt'), { auftrag: 'Prompt', anweisung: null }],
    ['set_voicebar_klickzone with null', () => api.setVoicebarKlickzone(null), { rechteck: null }],
    ['a command without arguments', () => api.getAppInfo(), {}],
  ])('sends %s with the argument keys the back end expects', async (_, call, args) => {
    const backend = fakeBackend();
    backend.keepLastDictation(true);
    backend.setAddons([]);
    backend.respond('addon_view_action', () => null);
    await call();
    expect(backend.calls.at(-1)!.args).toEqual(args);
  });
});
