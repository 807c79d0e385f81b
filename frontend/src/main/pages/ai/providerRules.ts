// What the provider card shows: its choice rows, hints and the usage-limit lines.
import type { ModelListSlice } from '../../../lib/appStore';
import { isLocalAddress, ownServiceAddress, providerName } from '../../../lib/providers';
import type { Anbieter, LimitWindow, ProviderModel, Settings, ToolModel } from '../../../lib/types';

export const TEST_SENTENCE = 'also wir treffen uns äh am dienstag um drei nee quatsch um vier';

export interface ChoiceRow {
  id: string | null;
  name: string;
  meta: string | null;
  zustand: string | null;
  erfuellt: boolean;
  hinweis: string | null;
  aktiv: boolean;
}

export interface CardFacts {
  keys: Record<'gemini' | 'openrouter' | 'openai', boolean>;
  antigravityInstalled: boolean;
  codexInstalled: boolean;
}

const NO_KEY = 'Ohne Schlüssel bleibt jedes Diktat unverändert.';
const LOCAL_SERVICE = 'Der Dienst läuft auf diesem Rechner — der Text verlässt ihn nicht.';

export function providerRows(settings: Settings, facts: CardFacts): ChoiceRow[] {
  const g = settings.gemini;
  const address = ownServiceAddress(settings);
  const local = isLocalAddress(address);
  const row = (id: Anbieter, rest: Omit<ChoiceRow, 'id' | 'name' | 'aktiv'>): ChoiceRow => ({
    id,
    name: providerName(id),
    aktiv: g.provider === id,
    ...rest,
  });
  const rows: ChoiceRow[] = [
    row('gemini', {
      meta: 'Über einen API-Schlüssel — unter einer Sekunde je Diktat',
      zustand: facts.keys.gemini ? 'eingerichtet' : 'kein Schlüssel',
      erfuellt: facts.keys.gemini,
      hinweis: facts.keys.gemini ? null : NO_KEY,
    }),
    row('openrouter', {
      meta: 'Über einen API-Schlüssel — die Modelle vieler Anbieter unter einer Adresse',
      zustand: !facts.keys.openrouter ? 'kein Schlüssel' : !g.openrouterModel ? 'kein Modell' : 'eingerichtet',
      erfuellt: facts.keys.openrouter && !!g.openrouterModel,
      hinweis: !facts.keys.openrouter
        ? NO_KEY
        : !g.openrouterModel
          ? 'Erst ein Modell wählen — OpenRouter kennt keine Vorgabe.'
          : null,
    }),
    row('openai_compatible', {
      meta: 'Eine Adresse, die du selbst einträgst — LM Studio, Ollama, Groq, vLLM',
      zustand: !address ? 'keine Adresse' : !g.openaiModel ? 'kein Modell' : local ? 'auf diesem Rechner' : 'eingerichtet',
      erfuellt: !!address && !!g.openaiModel,
      hinweis: !address
        ? 'Ohne Adresse bleibt jedes Diktat unverändert.'
        : !g.openaiModel
          ? 'Erst ein Modell wählen — die Schnittstelle kennt keine Vorgabe.'
          : local
            ? LOCAL_SERVICE
            : null,
    }),
  ];
  if (facts.antigravityInstalled) {
    rows.push(
      row('antigravity', {
        meta: 'Über dein Google-Abo — kein Schlüssel nötig, 4 bis 6 Sekunden je Diktat',
        zustand: 'gefunden',
        erfuellt: true,
        hinweis: 'Die CLI blendet dabei kurz ein Konsolenfenster ein.',
      }),
    );
  }
  if (facts.codexInstalled) {
    rows.push(
      row('codex', {
        meta: 'Über dein ChatGPT-Abo — kein Schlüssel nötig, 5 bis 7 Sekunden je Diktat',
        zustand: 'gefunden',
        erfuellt: true,
        hinweis: 'Jedes Diktat schickt rund 10 000 Tokens mit und zehrt am Kontingent.',
      }),
    );
  }
  return rows;
}

/** The settings key a provider's model choice goes to. */
export const MODEL_KEYS = {
  gemini: 'model',
  antigravity: 'antigravityModel',
  codex: 'codexModel',
  openrouter: 'openrouterModel',
  openai_compatible: 'openaiModel',
} as const satisfies Record<Anbieter, keyof Settings['gemini']>;

const DEFAULT_ROWS: Record<Exclude<Anbieter, 'gemini'>, { name: string; meta: string; missing: string }> = {
  openrouter: {
    name: 'Kein Modell gewählt',
    meta: 'OpenRouter kennt keine Vorgabe — ohne Kennung bleibt die Nachbearbeitung aus',
    missing: 'Steht nicht im Katalog. „Abfragen“ prüft, ob es das Modell noch gibt.',
  },
  openai_compatible: {
    name: 'Kein Modell gewählt',
    meta: 'Die Schnittstelle kennt keine Vorgabe — ohne Kennung bleibt die Nachbearbeitung aus',
    missing: 'Der Dienst führt es nicht auf. Ist es geladen?',
  },
  antigravity: {
    name: 'Vorgabe der CLI',
    meta: 'Was in Antigravity selbst eingestellt ist',
    missing: 'Von der CLI nicht gemeldet. „Abfragen“ prüft, ob es sie gibt.',
  },
  codex: {
    name: 'Vorgabe der CLI',
    meta: 'Was in Codex selbst eingestellt ist',
    missing: 'Steht nicht in der Liste der CLI. Möglicherweise ist sie zu alt dafür.',
  },
};

const plain = { meta: null, zustand: null, erfuellt: false, hinweis: null };

function itemLabel(provider: Anbieter, item: ProviderModel | ToolModel): string {
  if (provider === 'antigravity' || provider === 'codex') return (item as ToolModel).label;
  return (item as ProviderModel).displayName || item.id;
}

export function modelRows(provider: Anbieter, settings: Settings, list: ModelListSlice): ChoiceRow[] {
  const items = list.items;
  if (provider === 'gemini') {
    const chosen = settings.gemini.model;
    const rows: ChoiceRow[] = [];
    if (!items.some((i) => i.id === chosen)) {
      rows.push({ ...plain, id: chosen, name: chosen, zustand: list.fetched ? 'nicht mehr angeboten' : 'eingestellt', aktiv: true });
    }
    for (const item of items) {
      const display = (item as ProviderModel).displayName;
      rows.push({ ...plain, id: item.id, name: item.id, meta: display && display !== item.id ? display : null, aktiv: item.id === chosen });
    }
    return rows;
  }
  const defaults = DEFAULT_ROWS[provider];
  const chosen = settings.gemini[MODEL_KEYS[provider]];
  const rows: ChoiceRow[] = [{ ...plain, id: null, name: defaults.name, meta: defaults.meta, aktiv: !chosen }];
  if (chosen && !items.some((i) => i.id === chosen)) {
    rows.push({
      ...plain,
      id: chosen,
      name: chosen,
      zustand: list.fetched ? 'nicht bestätigt' : 'eingestellt',
      hinweis: list.fetched ? defaults.missing : null,
      aktiv: true,
    });
  }
  for (const item of items) {
    const label = itemLabel(provider, item);
    rows.push({ ...plain, id: item.id, name: label, meta: label !== item.id ? item.id : null, aktiv: item.id === chosen });
  }
  return rows;
}

const LOADING_HINTS: Record<Anbieter, string> = {
  antigravity: 'Wird bei der CLI abgefragt — das dauert ein paar Sekunden',
  codex: 'Wird gelesen',
  openrouter: 'Der Katalog wird geholt',
  openai_compatible: 'Der Dienst wird gefragt',
  gemini: 'Wird von Google abgefragt',
};

export function modelListHint(provider: Anbieter, list: ModelListSlice, facts: { hasKey: boolean; hasAddress: boolean }) {
  if (list.loading) return LOADING_HINTS[provider];
  const n = list.items.length;
  if (n > 0) {
    const available = `${n} ${n === 1 ? 'Modell' : 'Modelle'} verfügbar`;
    return provider === 'antigravity' ? `${available} — die Stufe steckt im Namen` : available;
  }
  switch (provider) {
    case 'antigravity':
      return 'Vorgabe der CLI — „Abfragen“ holt die Liste';
    case 'codex':
      return 'Vorgabe der CLI — sie führt die Liste selbst';
    case 'openrouter':
      return '„Abfragen“ holt den Katalog';
    case 'openai_compatible':
      return facts.hasAddress ? '„Abfragen“ holt die Liste' : 'Erst eine Adresse, dann die Liste';
    default:
      return facts.hasKey ? '„Abfragen“ holt die Liste' : 'Erst ein Schlüssel, dann die Liste';
  }
}

export function timeLimitHint(settings: Settings): string {
  const provider = settings.gemini.provider;
  if (provider === 'antigravity' || provider === 'codex') {
    return `Für ${providerName(provider)} gilt das Doppelte, mindestens 12 s`;
  }
  if (provider === 'openai_compatible' && isLocalAddress(ownServiceAddress(settings))) {
    return 'Für ein Modell auf diesem Rechner gilt das Doppelte, mindestens 12 s';
  }
  return 'Danach gilt der Rohtext von Whisper. Er geht nie verloren.';
}

/** 1500 → "1,50 s". */
export const formatTimeLimit = (ms: number) =>
  `${(ms / 1000).toLocaleString('de-DE', { minimumFractionDigits: 2, maximumFractionDigits: 2 })} s`;

// ---- usage limits ----

export function windowName(minutes: number | null): string {
  if (minutes === null || !(minutes > 0)) return 'Fenster';
  if (minutes === 10_080) return 'Woche';
  if (minutes % 1440 === 0) return minutes === 1440 ? 'Tag' : `${minutes / 1440} Tage`;
  if (minutes % 60 === 0) return minutes === 60 ? 'Stunde' : `${minutes / 60} Stunden`;
  return `${minutes} Minuten`;
}

const sameDay = (a: Date, b: Date) =>
  a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();

export function resetLine(resetsAt: number | null, now: Date): string | null {
  if (resetsAt === null) return null;
  const when = new Date(resetsAt * 1000);
  if (Number.isNaN(when.getTime())) return null;
  const time = when.toLocaleTimeString('de-CH', { hour: '2-digit', minute: '2-digit' });
  if (sameDay(when, now)) return `setzt sich um ${time} Uhr zurück`;
  const date = when.toLocaleDateString('de-CH', { day: 'numeric', month: 'long' });
  return `setzt sich am ${date} um ${time} Uhr zurück`;
}

export function planLine(planType: string | null | undefined): string {
  const plan = planType?.trim() ?? '';
  if (plan === '' || plan === 'unknown') return 'Wie die CLI es meldet';
  return `Abo: ${plan[0].toUpperCase()}${plan.slice(1)}`;
}

export const usedPercent = (window: LimitWindow) => Math.round(window.usedPercent);
export const barPercent = (window: LimitWindow) => Math.min(100, Math.max(0, window.usedPercent));
