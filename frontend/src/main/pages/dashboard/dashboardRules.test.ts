import { describe, expect, it } from 'vitest';
import type { UsageSummary } from '../../../lib/types';
import { ENGINE_STATUS, usageSummary, whisperModels } from '../../../testing/records';
import {
  bestHours,
  countingNumber,
  dailyGoal,
  greeting,
  needsSetup,
  shortCount,
  streak,
  targets,
  tempo,
  total,
  weekBars,
  wordChips,
} from './dashboardRules';

const usage = (change: Partial<UsageSummary> = {}): UsageSummary => ({ ...usageSummary(), ...change });

describe('greeting', () => {
  it.each<[number, string | null, string]>([
    [4, null, 'Noch wach'],
    [5, '', 'Guten Morgen'],
    [11, '  ', 'Guten Morgen'],
    [12, ' Alex ', 'Guten Tag, Alex'],
    [17, null, 'Guten Tag'],
    [18, 'Alex', 'Guten Abend, Alex'],
  ])('%d h, name %j → %s', (hour, name, text) => expect(greeting(hour, name)).toBe(text));
});

describe('daily goal', () => {
  it.each<[number, string, boolean]>([
    [440, 'Noch 60 Wörter — ein paar Sätze', false],
    [439, 'Noch 61 Wörter — eine kurze Sprachnotiz', false],
    [250, 'Noch 250 Wörter — eine kurze Sprachnotiz', false],
    [0, 'Noch 500 Wörter — eine längere Nachricht', false],
    [499, 'Noch 1 Wort — ein paar Sätze', false],
    [500, 'Ziel erreicht — alles Weitere ist Zugabe', true],
  ])('%d of 500 → %s', (wordsToday, text, reached) => {
    const goal = dailyGoal(usage({ wordsToday }));
    expect([goal.text, goal.reached]).toEqual([text, reached]);
  });

  it('shows a goal above 700 remaining as several dictations, and none without statistics', () => {
    expect(dailyGoal(usage({ dailyGoal: 1000, wordsToday: 0 })).text).toBe('Noch 1.000 Wörter — einige Diktate');
    expect(dailyGoal(null)).toMatchObject({ value: '—', text: 'Sobald der Kern antwortet, steht hier dein Tagesziel', dash: null });
    expect(dailyGoal(usage({ dailyGoal: 0 })).value).toBe('—');
  });

  it('writes the ring fill as a dash pattern with one decimal, capped at the full circle', () => {
    expect(dailyGoal(usage({ wordsToday: 250 })).dash).toBe('125.7 251.3');
    expect(dailyGoal(usage({ wordsToday: 900 })).dash).toBe('251.3 251.3');
  });
});

describe('week', () => {
  it('marks only the earlier of two largest days as peak', () => {
    const week = [100, 300, 300, 0, 0, 0, 0].map((words, i) => ({ date: `2026-12-1${4 + i}`, words }));
    expect(weekBars(usage({ week })).bars.map((b) => b.peak)).toEqual([false, true, false, false, false, false, false]);
  });

  it('counts missing days as zero words without a date', () => {
    const { bars, total: sum } = weekBars(usage({ week: [{ date: '2026-12-14', words: 5 }] }));
    expect([bars[6].words, bars[6].date, sum]).toEqual([0, null, 5]);
    expect(weekBars(usage({ week: [] })).bars.every((b) => !b.peak)).toBe(true);
  });

  it.each([
    [0, '—'],
    [999, '999'],
    [1000, '1k'],
    [1250, '1,3k'],
    [12_340, '12,3k'],
  ])('%d → %s', (n, text) => expect(shortCount(n)).toBe(text));
});

describe('streak', () => {
  it.each<[string, Partial<UsageSummary>, string, boolean, string]>([
    ['best so far', { streakDays: 3, bestStreakDays: 3, wordsToday: 10 }, 'Bestwert bisher', true, '3'],
    ['below the best, kept', { streakDays: 2, bestStreakDays: 7, wordsToday: 10 }, 'Bestwert: 7 Tage', true, '2'],
    ['not kept today', { streakDays: 2, bestStreakDays: 7, wordsToday: 0 }, 'Heute fehlt noch ein Satz', false, '2'],
    ['no streak', { streakDays: 0, bestStreakDays: 1, wordsToday: 0 }, 'Bestwert: 1 Tag', false, '0'],
    ['no data', { firstDay: null }, 'Zählt Tage mit mindestens einem Diktat', false, '—'],
  ])('%s', (_, change, text, burning, number) => {
    const s = streak(usage(change));
    expect([s.text, s.burning, s.number]).toEqual([text, burning, number]);
  });

  it('says "Tag in Folge" for exactly one', () => expect(streak(usage({ streakDays: 1 })).unit).toBe('Tag in Folge'));
});

describe('speed and total', () => {
  it.each<[number | null, string, string]>([
    [59, '59 WPM', 'Wörter je Minute gesprochener Zeit'],
    [60, '60 WPM', 'Etwa 2× schneller als Tippen'],
    [100, '100 WPM', 'Etwa 3× schneller als Tippen'],
    [null, '—', 'Noch zu wenig gesprochene Zeit'],
  ])('%s words a minute', (wordsPerMinute, value, text) => expect(tempo(usage({ wordsPerMinute }))).toEqual({ value, text }));

  it.each<[Partial<UsageSummary>, string, string]>([
    [{ totalWords: 1234, wordsThisWeek: 1 }, '1.234', '1 Wort in dieser Woche'],
    [{ totalWords: 120, wordsThisWeek: 0, totalDictations: 1 }, '120', 'aus 1 Diktat'],
    [{ totalWords: 120, wordsThisWeek: 0, totalDictations: 3 }, '120', 'aus 3 Diktaten'],
    [{ firstDay: null }, '—', 'Noch kein Diktat aufgezeichnet'],
  ])('total %#', (change, value, text) => expect(total(usage(change))).toEqual({ value, text }));

  it.each([
    ['120 WPM', { number: 120, rest: ' WPM' }],
    ['120', { number: 120, rest: '' }],
    ['1.234', null],
    ['—', null],
    ['1234', null],
  ])('counting %s', (value, counting) => expect(countingNumber(value)).toEqual(counting));
});

describe('hours, words and targets', () => {
  it('finds the first peak hour', () => {
    const { peak, bars } = bestHours(usage({ hours: [{ hour: 9, words: 5 }, { hour: 14, words: 5 }] }));
    expect([peak, bars.length, bars[3].words]).toEqual([9, 24, 0]);
    expect(bestHours(usage({ hours: [] })).peak).toBeNull();
  });

  it('sorts words by count and drops those never counted', () => {
    const chips = wordChips(usage({ topWords: [{ word: 'a', count: 2 }, { word: 'b', count: 8 }, { word: 'c', count: 0 }] }));
    expect(chips.map((c) => [c.word, c.weight])).toEqual([
      ['b', 1],
      ['a', 0.25],
    ]);
  });

  it.each<[Partial<UsageSummary>, string | null]>([
    [{ topTargets: [{ name: 'notepad.exe', count: 30 }], targetsTotal: 30 }, '100 % deiner Diktate gehen nach „notepad.exe“.'],
    [{ topTargets: [{ name: '<unbekannt>', count: 3 }], targetsTotal: 4 }, '1 Diktat entfielen auf weitere Programme.'],
    [{ topTargets: [{ name: 'a.exe', count: 3 }], targetsTotal: 9 }, '6 Diktate entfielen auf weitere Programme.'],
    [{ topTargets: [], targetsTotal: 9 }, null],
    [{ topTargets: [{ name: 'a.exe', count: 3 }], targetsTotal: 0 }, null],
  ])('targets %#', (change, summary) => expect(targets(usage(change))?.summary ?? null).toBe(summary));

  it('names the unknown target "Unbekannt"', () =>
    expect(targets(usage({ topTargets: [{ name: '<unbekannt>', count: 1 }], targetsTotal: 1 }))!.rows[0].label).toBe('Unbekannt'));
});

describe('needsSetup', () => {
  it.each([
    ['no model ready, not loaded', ENGINE_STATUS, whisperModels(), true],
    ['no engine status', null, whisperModels(), false],
    ['engine loaded', { ...ENGINE_STATUS, loaded: true }, whisperModels(), false],
    ['a ready model', ENGINE_STATUS, whisperModels().map((m, i) => (i === 0 ? { ...m, state: 'ready' as const } : m)), false],
    ['no models', ENGINE_STATUS, [], false],
  ])('%s → %s', (_, engine, models, setup) => expect(needsSetup(engine, models)).toBe(setup));
});
