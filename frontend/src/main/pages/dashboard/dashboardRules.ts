// The dashboard's figures, computed from the store: greeting, goal, week, streak, hours, speed, lists, steps.
import { formatCount as grouped } from '../../../lib/format';
import type { EngineStatus, ModelInfo, Transcript, UsageSummary } from '../../../lib/types';

/** "1 Wort", "2 Wörter": the count with the singular only for exactly one. */
export const counted = (n: number, singular: string, plural: string) => `${grouped(n)} ${n === 1 ? singular : plural}`;

export function greeting(hour: number, userName: string | null | undefined): string {
  const base = hour < 5 ? 'Noch wach' : hour < 12 ? 'Guten Morgen' : hour < 18 ? 'Guten Tag' : 'Guten Abend';
  const name = userName?.trim() ?? '';
  return name === '' ? base : `${base}, ${name}`;
}

export const hasData = (usage: UsageSummary | null) => usage !== null && usage.firstDay !== null;

export function needsSetup(engine: EngineStatus | null, models: ModelInfo[]): boolean {
  return engine !== null && !engine.loaded && models.length > 0 && !models.some((m) => m.state === 'ready');
}

export const notInserted = (t: Transcript | null) => t !== null && !t.inserted && t.text.trim() !== '';

// ---- daily goal ----

const RING_CIRCUMFERENCE = 2 * Math.PI * 40;

export interface Goal {
  value: string;
  text: string;
  reached: boolean;
  percent: number | null;
  dash: string | null;
}

function goalSize(remaining: number): string {
  if (remaining <= 60) return 'ein paar Sätze';
  if (remaining <= 250) return 'eine kurze Sprachnotiz';
  if (remaining <= 700) return 'eine längere Nachricht';
  return 'einige Diktate';
}

export function dailyGoal(usage: UsageSummary | null): Goal {
  const goal = usage?.dailyGoal ?? 0;
  if (!usage || goal <= 0) {
    return { value: '—', text: 'Sobald der Kern antwortet, steht hier dein Tagesziel', reached: false, percent: null, dash: null };
  }
  const today = usage.wordsToday;
  const remaining = goal - today;
  const reached = remaining <= 0;
  const fill = Math.min(1, today / goal);
  return {
    value: `${grouped(today)} / ${grouped(goal)}`,
    text: reached
      ? 'Ziel erreicht — alles Weitere ist Zugabe'
      : `Noch ${counted(remaining, 'Wort', 'Wörter')} — ${goalSize(remaining)}`,
    reached,
    percent: Math.round((today / goal) * 100),
    dash: `${(fill * RING_CIRCUMFERENCE).toFixed(1)} ${RING_CIRCUMFERENCE.toFixed(1)}`,
  };
}

// ---- week ----

export const WEEKDAYS = [
  ['Mo', 'Montag'],
  ['Di', 'Dienstag'],
  ['Mi', 'Mittwoch'],
  ['Do', 'Donnerstag'],
  ['Fr', 'Freitag'],
  ['Sa', 'Samstag'],
  ['So', 'Sonntag'],
] as const;

/** Below 1,000 plainly, above in thousands with at most one decimal: 1.250 → "1,3k". */
export function shortCount(n: number): string {
  if (n === 0) return '—';
  if (n < 1000) return String(n);
  return `${(n / 1000).toLocaleString('de-DE', { maximumFractionDigits: 1 })}k`;
}

export interface DayBar {
  short: string;
  long: string;
  date: string | null;
  words: number;
  height: number;
  peak: boolean;
}

/** The index of the first largest value, only when it is above zero. */
export function peakIndex(values: number[]): number | null {
  const largest = Math.max(0, ...values);
  return largest > 0 ? values.indexOf(largest) : null;
}

export function weekBars(usage: UsageSummary | null): { bars: DayBar[]; total: number } {
  const days = WEEKDAYS.map(([short, long], i) => {
    const entry = usage?.week[i];
    return { short, long, date: entry?.date ?? null, words: entry?.words ?? 0 };
  });
  const words = days.map((d) => d.words);
  const largest = Math.max(0, ...words);
  const peak = peakIndex(words);
  return {
    bars: days.map((d, i) => ({ ...d, height: largest > 0 ? d.words / largest : 0, peak: i === peak })),
    total: words.reduce((a, b) => a + b, 0),
  };
}

export function localIsoDate(now: Date): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

// ---- streak ----

export interface Streak {
  number: string;
  text: string;
  burning: boolean;
  unit: string;
}

export function streak(usage: UsageSummary | null): Streak {
  if (!usage || !hasData(usage)) {
    return { number: '—', text: 'Zählt Tage mit mindestens einem Diktat', burning: false, unit: 'Tage in Folge' };
  }
  const days = usage.streakDays;
  const keptToday = usage.wordsToday > 0;
  const best = `Bestwert: ${counted(usage.bestStreakDays, 'Tag', 'Tage')}`;
  const text = keptToday
    ? days > 0 && days >= usage.bestStreakDays
      ? 'Bestwert bisher'
      : best
    : days > 0
      ? 'Heute fehlt noch ein Satz'
      : best;
  return { number: grouped(days), text, burning: keptToday && days > 0, unit: days === 1 ? 'Tag in Folge' : 'Tage in Folge' };
}

// ---- best hours ----

export function bestHours(usage: UsageSummary | null) {
  const words = Array.from({ length: 24 }, (_, h) => usage?.hours.find((e) => e.hour === h)?.words ?? 0);
  const largest = Math.max(0, ...words);
  const peak = peakIndex(words);
  return {
    bars: words.map((w, hour) => ({ hour, words: w, height: largest > 0 ? w / largest : 0, peak: hour === peak })),
    peak,
  };
}

// ---- speed and total ----

export function tempo(usage: UsageSummary | null): { value: string; text: string } {
  if (!hasData(usage)) return { value: '—', text: 'Ergibt sich aus dem ersten Diktat' };
  const wpm = usage!.wordsPerMinute;
  if (wpm === null) return { value: '—', text: 'Noch zu wenig gesprochene Zeit' };
  const factor = Math.round(wpm / 40);
  return {
    value: `${Math.round(wpm)} WPM`,
    text: factor >= 2 ? `Etwa ${factor}× schneller als Tippen` : 'Wörter je Minute gesprochener Zeit',
  };
}

export function total(usage: UsageSummary | null): { value: string; text: string } {
  if (!hasData(usage)) return { value: '—', text: 'Noch kein Diktat aufgezeichnet' };
  const u = usage!;
  return {
    value: grouped(u.totalWords),
    text:
      u.wordsThisWeek > 0
        ? `${counted(u.wordsThisWeek, 'Wort', 'Wörter')} in dieser Woche`
        : `aus ${counted(u.totalDictations, 'Diktat', 'Diktaten')}`,
  };
}

/** One to three digits, perhaps followed by more text, count up; other values stand as they are. */
export function countingNumber(value: string): { number: number; rest: string } | null {
  const match = /^(\d{1,3})( .*)?$/.exec(value);
  return match ? { number: Number(match[1]), rest: match[2] ?? '' } : null;
}

// ---- words and targets ----

export function wordChips(usage: UsageSummary | null) {
  const words = (usage?.topWords ?? []).filter((w) => w.count > 0).sort((a, b) => b.count - a.count);
  const highest = words[0]?.count ?? 0;
  return words.map((w) => ({ ...w, weight: highest > 0 ? w.count / highest : 0 }));
}

export const UNKNOWN_TARGET = '<unbekannt>';
export const targetLabel = (name: string) => (name === UNKNOWN_TARGET ? 'Unbekannt' : name);

export function targets(usage: UsageSummary | null) {
  const list = usage?.topTargets ?? [];
  const sum = usage?.targetsTotal ?? 0;
  if (list.length === 0 || sum === 0) return null;
  const rows = list.map((t) => ({ label: targetLabel(t.name), count: t.count, share: t.count / sum }));
  const others = Math.max(0, sum - list.reduce((a, t) => a + t.count, 0));
  const summary =
    others > 0
      ? `${counted(others, 'Diktat', 'Diktate')} entfielen auf weitere Programme.`
      : `${Math.round(rows[0].share * 100)} % deiner Diktate gehen nach „${rows[0].label}“.`;
  return { rows, summary };
}

// ---- set-up steps ----

export interface Step {
  id: string;
  label: string;
  done: boolean;
  page: string | null;
  kategorie?: string;
}

export function setupSteps(
  models: ModelInfo[],
  engine: EngineStatus | null,
  keysActive: boolean,
  lastTranscript: Transcript | null,
): Step[] {
  return [
    { id: 'model-ready', label: 'Sprachmodell heruntergeladen', done: models.some((m) => m.state === 'ready'), page: 'models' },
    { id: 'engine-loaded', label: 'Erkennung im Speicher', done: engine?.loaded === true, page: 'models' },
    { id: 'hotkey-active', label: 'Tastenkombination aktiv', done: keysActive, page: 'settings', kategorie: 'tasten' },
    { id: 'first-transcript', label: 'Erstes Diktat erkannt', done: lastTranscript !== null, page: null },
  ];
}
