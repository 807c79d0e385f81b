import { describe, expect, it } from 'vitest';
import { defaultSettings } from '../../testing/records';
import type { Settings } from '../../lib/types';
import { opensAbove } from '../components/ListBox';
import { segmentColours } from '../voice/InputLevelMeter';
import { idleOption } from './models/idleRelease';
import { textRecipient, textRoute } from './settings/privacyRules';
import { longGermanDate } from './settings/LogUpload';
import { deviceOptions, percentText, secondsText, toggleStartPossible } from './voice/voiceRules';

describe('idleOption', () => {
  it.each([
    [null, 'aus'],
    [5, '5'],
    [10, '5'],
    [30, '15'],
    [45, '60'],
    [37, '15'],
    [38, '60'],
    [600, '60'],
  ])('%j minutes → %s', (minutes, option) => {
    expect(idleOption(minutes)).toBe(option);
  });
});

describe('deviceOptions', () => {
  const devices = [
    { name: 'USB-Mikrofon', isDefault: false },
    { name: 'Eingebaut', isDefault: true },
  ];
  it.each<[string, typeof devices, string | null, [string, string | null | undefined][]]>([
    ['a listed device', devices, 'Eingebaut', [['', 'Was das System gerade als Aufnahmegerät führt'], ['USB-Mikrofon', null], ['Eingebaut', 'System-Standard']]],
    [
      'a stored device that is not connected',
      devices,
      'Headset',
      [['', 'Was das System gerade als Aufnahmegerät führt'], ['USB-Mikrofon', null], ['Eingebaut', 'System-Standard'], ['Headset', 'Zurzeit nicht verfügbar']],
    ],
    ['a stored device before the list arrived', [], 'Headset', [['', 'Was das System gerade als Aufnahmegerät führt'], ['Headset', null]]],
    ['the default device', [], null, [['', 'Was das System gerade als Aufnahmegerät führt']]],
  ])('%s', (_, list, stored, options) => {
    expect(deviceOptions(list, stored).map((o) => [o.value, o.hint])).toEqual(options);
  });
});

describe('toggleStartPossible', () => {
  const hotkey = defaultSettings().hotkey;
  it.each<[Settings['hotkey']['mode'], string | null, boolean]>([
    ['toggle', null, true],
    ['push_to_talk', 'Ctrl+Shift+Win', true],
    ['push_to_talk', '', false],
    ['push_to_talk', null, false],
  ])('mode %s with toggle %j → %s', (mode, toggle, possible) => {
    expect(toggleStartPossible({ ...hotkey, mode, toggle })).toBe(possible);
  });

  it('writes the slider values', () => {
    expect([percentText(0.35), secondsText(1500), secondsText(200)]).toEqual(['35 %', '1.5 s', '0.2 s']);
  });
});

describe('segmentColours', () => {
  const lit = (colours: string[]) => colours.filter((c) => !c.startsWith('rgba')).length;
  it.each([
    [1.2, 16, 16],
    [-0.5, 16, 0],
    [0.5, 16, 8],
    [0.52, 56, 29],
  ])('level %f over %i segments lights %i', (level, count, n) => {
    expect(lit(segmentColours(level, count))).toBe(n);
  });

  it('makes the last two of 56 red and the three before them yellow', () => {
    const colours = segmentColours(1, 56);
    expect(colours.slice(51)).toEqual(['#ffd60a', '#ffd60a', '#ffd60a', '#ff453a', '#ff453a']);
    expect(colours[50]).toBe('#30d158');
  });
});

describe('opensAbove', () => {
  it.each([
    [500, 100, 5, false],
    [100, 500, 5, true],
    [100, 90, 5, false],
    [295, 400, 10, true], // 280 + 16 > 295 and more room above
    [296, 400, 10, false],
  ])('below %i, above %i, %i options → %s', (below, above, count, result) => {
    expect(opensAbove(below, above, count)).toBe(result);
  });
});

describe('the text recipient of the privacy tab', () => {
  const settings = (provider: Settings['gemini']['provider'], openaiBaseUrl: string | null = null): Settings => {
    const s = defaultSettings();
    return { ...s, gemini: { ...s.gemini, provider, openaiBaseUrl } };
  };
  it.each<[Settings, string, string]>([
    [settings('gemini'), 'Google', 'die Gemini-Schnittstelle'],
    [settings('codex'), 'OpenAI', 'die Codex-CLI'],
    [settings('antigravity'), 'Google', 'die Antigravity-CLI'],
    [settings('openrouter'), 'OpenRouter und der Anbieter des gewählten Modells', 'die Schnittstelle von OpenRouter'],
    [settings('openai_compatible', 'http://127.0.0.1:8080/v1'), 'dieser Rechner', 'den eingetragenen Dienst'],
    [settings('openai_compatible', 'https://llm.example.org/v1'), 'llm.example.org', 'den eingetragenen Dienst'],
    [settings('openai_compatible', '  '), 'der eingetragene Dienst', 'den eingetragenen Dienst'],
  ])('%#', (s, recipient, route) => {
    expect(textRecipient(s)).toBe(recipient);
    expect(textRoute(s.gemini.provider)).toBe(route);
  });
});

describe('longGermanDate', () => {
  it.each([
    ['2026-12-22', '22. Dezember 2026'],
    ['bald', 'bald'],
  ])('%s → %s', (text, shown) => {
    expect(longGermanDate(text)).toBe(shown);
  });
});
