import { describe, expect, it } from 'vitest';
import type { ModelListSlice } from '../../../lib/appStore';
import type { Settings } from '../../../lib/types';
import { defaultSettings } from '../../../testing/records';
import {
  formatTimeLimit,
  modelListHint,
  modelRows,
  planLine,
  providerRows,
  resetLine,
  timeLimitHint,
  windowName,
  type CardFacts,
} from './providerRules';

const settingsWith = (change: Partial<Settings['gemini']>): Settings => {
  const s = defaultSettings();
  return { ...s, gemini: { ...s.gemini, ...change } };
};
const list = (change: Partial<ModelListSlice> = {}): ModelListSlice => ({
  items: [],
  fetched: false,
  attempted: false,
  loading: false,
  ...change,
});
const facts = (change: Partial<CardFacts> = {}): CardFacts => ({
  keys: { gemini: false, openrouter: false, openai: false },
  antigravityInstalled: false,
  codexInstalled: false,
  ...change,
});

describe('usage-limit windows', () => {
  it.each([
    [null, 'Fenster'],
    [0, 'Fenster'],
    [-5, 'Fenster'],
    [10_080, 'Woche'],
    [1440, 'Tag'],
    [2880, '2 Tage'],
    [60, 'Stunde'],
    [300, '5 Stunden'],
    [90, '90 Minuten'],
  ])('%s minutes → %s', (minutes, name) => expect(windowName(minutes)).toBe(name));

  const now = new Date(2026, 11, 22, 9, 0, 0);
  it.each([
    [null, null],
    [Number.NaN, null],
    [new Date(2026, 11, 22, 17, 5).getTime() / 1000, 'setzt sich um 17:05 Uhr zurück'],
    [new Date(2026, 11, 24, 8, 30).getTime() / 1000, 'setzt sich am 24. Dezember um 08:30 Uhr zurück'],
  ])('reset at %s → %s', (resetsAt, line) => expect(resetLine(resetsAt, now)).toBe(line));

  it.each([
    [null, 'Wie die CLI es meldet'],
    ['  ', 'Wie die CLI es meldet'],
    ['unknown', 'Wie die CLI es meldet'],
    [' plus ', 'Abo: Plus'],
    ['pro', 'Abo: Pro'],
  ])('plan %s → %s', (plan, line) => expect(planLine(plan)).toBe(line));
});

describe('formatTimeLimit', () => {
  it.each([
    [500, '0,50 s'],
    [1500, '1,50 s'],
    [10_000, '10,00 s'],
  ])('%d → %s', (ms, text) => expect(formatTimeLimit(ms)).toBe(text));
});

describe('providerRows', () => {
  it('lists the command-line tools only when installed, and marks none active for a missing one', () => {
    const settings = settingsWith({ provider: 'antigravity' });
    expect(providerRows(settings, facts()).map((r) => [r.id, r.aktiv])).toEqual([
      ['gemini', false],
      ['openrouter', false],
      ['openai_compatible', false],
    ]);
    expect(providerRows(settings, facts({ antigravityInstalled: true, codexInstalled: true })).map((r) => r.id)).toEqual([
      'gemini',
      'openrouter',
      'openai_compatible',
      'antigravity',
      'codex',
    ]);
  });

  it.each<[string, Partial<Settings['gemini']>, Partial<CardFacts['keys']>, string, boolean]>([
    ['OpenRouter without key', {}, {}, 'kein Schlüssel', false],
    ['OpenRouter without model', {}, { openrouter: true }, 'kein Modell', false],
    ['OpenRouter set up', { openrouterModel: 'x/y' }, { openrouter: true }, 'eingerichtet', true],
  ])('%s', (_, change, keys, zustand, erfuellt) => {
    const row = providerRows(settingsWith(change), facts({ keys: { gemini: false, openrouter: false, openai: false, ...keys } }))[1];
    expect([row.zustand, row.erfuellt]).toEqual([zustand, erfuellt]);
  });

  it.each<[string, Partial<Settings['gemini']>, string, string | null]>([
    ['no address', {}, 'keine Adresse', 'Ohne Adresse bleibt jedes Diktat unverändert.'],
    ['no model', { openaiBaseUrl: 'https://api.groq.com/v1' }, 'kein Modell', 'Erst ein Modell wählen — die Schnittstelle kennt keine Vorgabe.'],
    ['local', { openaiBaseUrl: 'http://localhost:1234/v1', openaiModel: 'm' }, 'auf diesem Rechner', 'Der Dienst läuft auf diesem Rechner — der Text verlässt ihn nicht.'],
    ['remote', { openaiBaseUrl: 'https://api.groq.com/v1', openaiModel: 'm' }, 'eingerichtet', null],
  ])('own service: %s', (_, change, zustand, hinweis) => {
    const row = providerRows(settingsWith(change), facts())[2];
    expect([row.zustand, row.hinweis]).toEqual([zustand, hinweis]);
  });
});

describe('modelRows', () => {
  it('keeps a Gemini model the list no longer offers, chosen', () => {
    const settings = settingsWith({ model: 'gemini-alt' });
    const items = [{ id: 'gemini-neu', displayName: 'Gemini Neu', description: '' }];
    expect(modelRows('gemini', settings, list({ items }))[0]).toMatchObject({ id: 'gemini-alt', zustand: 'eingestellt', aktiv: true });
    expect(modelRows('gemini', settings, list({ items, fetched: true })).map((r) => [r.id, r.zustand, r.meta, r.aktiv])).toEqual([
      ['gemini-alt', 'nicht mehr angeboten', null, true],
      ['gemini-neu', null, 'Gemini Neu', false],
    ]);
  });

  it('confirms an OpenRouter model only against a fetched catalogue', () => {
    const settings = settingsWith({ openrouterModel: 'weg/modell' });
    expect(modelRows('openrouter', settings, list()).map((r) => [r.name, r.zustand, r.hinweis, r.aktiv])).toEqual([
      ['Kein Modell gewählt', null, null, false],
      ['weg/modell', 'eingestellt', null, true],
    ]);
    expect(modelRows('openrouter', settings, list({ fetched: true }))[1]).toMatchObject({
      zustand: 'nicht bestätigt',
      hinweis: 'Steht nicht im Katalog. „Abfragen“ prüft, ob es das Modell noch gibt.',
    });
  });

  it('labels tool models by their label and own-service models by their display name or id', () => {
    const codex = modelRows('codex', settingsWith({ codexModel: 'codex-mini' }), list({ items: [{ id: 'codex-mini', label: 'Codex Mini' }] }));
    expect(codex.map((r) => [r.id, r.name, r.meta, r.aktiv])).toEqual([
      [null, 'Vorgabe der CLI', 'Was in Codex selbst eingestellt ist', false],
      ['codex-mini', 'Codex Mini', 'codex-mini', true],
    ]);
    const own = modelRows('openai_compatible', settingsWith({}), list({ items: [{ id: 'qwen', displayName: '', description: '' }] }));
    expect(own.map((r) => [r.name, r.meta, r.aktiv])).toEqual([
      ['Kein Modell gewählt', 'Die Schnittstelle kennt keine Vorgabe — ohne Kennung bleibt die Nachbearbeitung aus', true],
      ['qwen', null, false],
    ]);
  });
});

describe('hints', () => {
  it.each<[Parameters<typeof modelListHint>[0], Partial<ModelListSlice>, boolean, boolean, string]>([
    ['antigravity', { loading: true }, false, false, 'Wird bei der CLI abgefragt — das dauert ein paar Sekunden'],
    ['antigravity', { items: [{ id: 'a', label: 'A' }] }, false, false, '1 Modell verfügbar — die Stufe steckt im Namen'],
    ['openrouter', { items: [{ id: 'a', displayName: '', description: '' }, { id: 'b', displayName: '', description: '' }] }, false, false, '2 Modelle verfügbar'],
    ['gemini', {}, false, false, 'Erst ein Schlüssel, dann die Liste'],
    ['gemini', {}, true, false, '„Abfragen“ holt die Liste'],
    ['openai_compatible', {}, false, false, 'Erst eine Adresse, dann die Liste'],
    ['openai_compatible', {}, false, true, '„Abfragen“ holt die Liste'],
    ['codex', {}, false, false, 'Vorgabe der CLI — sie führt die Liste selbst'],
  ])('%s list hint %#', (provider, slice, hasKey, hasAddress, hint) =>
    expect(modelListHint(provider, list(slice), { hasKey, hasAddress })).toBe(hint),
  );

  it.each<[Partial<Settings['gemini']>, string]>([
    [{ provider: 'gemini' }, 'Danach gilt der Rohtext von Whisper. Er geht nie verloren.'],
    [{ provider: 'openai_compatible', openaiBaseUrl: 'http://127.0.0.1:1234/v1' }, 'Für ein Modell auf diesem Rechner gilt das Doppelte, mindestens 12 s'],
    [{ provider: 'openai_compatible', openaiBaseUrl: 'https://api.groq.com/v1' }, 'Danach gilt der Rohtext von Whisper. Er geht nie verloren.'],
    [{ provider: 'codex' }, 'Für Codex gilt das Doppelte, mindestens 12 s'],
  ])('time-limit hint %#', (change, hint) => expect(timeLimitHint(settingsWith(change))).toBe(hint));
});
