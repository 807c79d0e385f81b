import { describe, expect, it } from 'vitest';
import type { AddonSetting, Settings } from '../../../lib/types';
import { addon, defaultSettings } from '../../../testing/records';
import {
  addonSettingValue,
  addonStatus,
  builtinStatus,
  cardOrder,
  choiceValue,
  toggled,
  visibleAddons,
  visibleBuiltins,
  withAddonSetting,
} from './integrationRules';

const settings = (change: (s: Settings) => void = () => {}) => {
  const s = defaultSettings();
  change(s);
  return s;
};

describe('filter and search', () => {
  const notes = addon('notizen', 'Notizen', { description: 'Hält Diktate fest.' });
  const off = addon('aus', 'Stiller Helfer', { enabled: false });
  const s = settings((x) => {
    x.discord.enabled = true;
    x.addons.enabled = ['notizen'];
  });

  it.each<[string, Parameters<typeof visibleBuiltins>[1], string, string[]]>([
    ['chat', 'chat', '', ['discord']],
    ['active', 'aktiv', '', ['discord', 'notizen']],
    ['all, searching stumm in the description', 'alle', ' STUMM ', ['discord']],
    ['all', 'alle', '', ['cleanup', 'snippets', 'clipboard', 'discord', 'notizen', 'aus']],
    ['productivity', 'produktivitaet', '', ['snippets', 'clipboard']],
    ['nothing found', 'ki', 'discord', []],
  ])('%s', (_, filter, search, ids) => {
    const cards = cardOrder(visibleBuiltins(s, filter, search), visibleAddons([notes, off], s, filter, search), null);
    expect(cards.map((c) => c.entry.id)).toEqual(ids);
  });

  it('puts the expanded card first', () => {
    const cards = cardOrder(visibleBuiltins(s, 'alle', ''), [notes], 'notizen');
    expect(cards.map((c) => c.entry.id)).toEqual(['notizen', 'cleanup', 'snippets', 'clipboard', 'discord']);
  });
});

describe('toggled', () => {
  it.each<[string[], boolean, string[]]>([
    [[], true, ['snippets']],
    [['snippets', 'clipboard'], true, ['clipboard', 'snippets']],
    [['snippets'], false, []],
    [['clipboard'], false, ['clipboard']],
  ])('%j, on %s → %j', (list, on, next) => expect(toggled(list, 'snippets', on)).toEqual(next));
});

describe('built-in status', () => {
  it.each<[string, Parameters<typeof builtinStatus>[0], (s: Settings) => void, { running: boolean; pipes: number } | null, string | null, string | null]>([
    ['Discord unknown', 'discord', () => {}, null, null, null],
    ['Discord with two pipes', 'discord', () => {}, { running: true, pipes: 2 }, 'läuft (2)', 'aktiv'],
    ['Discord not running', 'discord', () => {}, { running: false, pipes: 0 }, 'nicht gestartet', 'aus'],
    ['cleanup on', 'cleanup', (s) => ((s.mode = 'ai_enhanced'), (s.gemini.enabled = true), (s.gemini.provider = 'codex')), null, 'Aktiv · Codex', 'aktiv'],
    ['cleanup with mode only', 'cleanup', (s) => (s.mode = 'ai_enhanced'), null, 'Aus', 'aus'],
    ['snippets on, none', 'snippets', (s) => (s.integrations.enabled = ['snippets']), null, 'Eingeschaltet, noch kein Baustein', 'hinweis'],
    ['snippets on, one', 'snippets', (s) => ((s.integrations.enabled = ['snippets']), (s.integrations.snippets = [{ keyword: 'a', text: 'b' }])), null, 'Aktiv · 1 Baustein', 'aktiv'],
    ['snippets off, two', 'snippets', (s) => (s.integrations.snippets = [{ keyword: 'a', text: 'b' }, { keyword: 'c', text: 'd' }]), null, '2 Bausteine', 'aus'],
    ['clipboard on', 'clipboard', (s) => (s.integrations.enabled = ['clipboard']), null, 'Eingeschaltet, noch ohne Wirkung', 'hinweis'],
  ])('%s', (_, id, change, discord, text, ton) => {
    const status = builtinStatus(id, settings(change), discord);
    expect([status?.text ?? null, status?.ton ?? null]).toEqual([text, ton]);
  });
});

describe('add-on card states', () => {
  it.each([
    ['a problem, even when off', { problem: 'Das Programm fehlt.', enabled: false }, 'Das Programm fehlt.', 'hinweis'],
    ['on and running', {}, 'Aktiv', 'aktiv'],
    ['on, not running', { running: false }, 'Eingeschaltet, läuft nicht', 'hinweis'],
    ['off', { enabled: false, running: false }, 'Aus', 'aus'],
  ])('%s', (_, change, text, ton) => expect(addonStatus(addon('a', 'A', change))).toEqual({ text, ton }));

  const choice: AddonSetting = {
    key: 'ziel',
    label: 'Ziel',
    description: 'Wohin',
    type: 'choice',
    default: 'liste',
    options: [
      { value: 'liste', label: 'Liste', description: 'Als Liste' },
      { value: 'datei', label: 'Datei', description: null },
    ],
  };
  const flag: AddonSetting = { key: 'an', label: 'An', description: null, type: 'boolean', default: false };

  it.each<[string, unknown, unknown, string]>([
    ['nothing stored takes the default', undefined, 'liste', 'liste'],
    ['a stored text', 'datei', 'datei', 'datei'],
    ['a stored text not among the options', 'weg', 'weg', 'weg'],
    ['a stored number goes through the default', 3, 3, 'liste'],
  ])('choice: %s', (_, stored, value, highlighted) => {
    const s = settings((x) => (x.addons.config = stored === undefined ? {} : { a: { ziel: stored } }));
    expect(addonSettingValue(s, 'a', choice)).toEqual(value);
    expect(choiceValue(s, 'a', choice)).toBe(highlighted);
  });

  it('reads a boolean as stored; the text "true" is not true', () => {
    const s = settings((x) => (x.addons.config = { a: { an: 'true' } }));
    expect(addonSettingValue(s, 'a', flag) === true).toBe(false);
  });

  it('writes one entry and keeps the others', () => {
    const s = settings((x) => (x.addons.config = { a: { ziel: 'datei', x: 1 }, b: { y: 2 } }));
    expect(withAddonSetting(s, 'a', 'ziel', 'liste').addons.config).toEqual({ a: { ziel: 'liste', x: 1 }, b: { y: 2 } });
  });
});
