// The built-in integrations, their filter, order and status, and the add-on cards' states.
import { postProcessingOn, providerName } from '../../../lib/providers';
import type { AddonInfo, AddonSetting, Settings } from '../../../lib/types';

export type Kategorie = 'ki' | 'produktivitaet' | 'notizen' | 'chat' | 'medien' | 'entwickler';
export type BuiltinId = 'cleanup' | 'snippets' | 'clipboard' | 'discord';
export type Ton = 'aktiv' | 'hinweis' | 'aus';

export interface Builtin {
  id: BuiltinId;
  name: string;
  description: string;
  category: Kategorie;
}

export const BUILTIN_INTEGRATIONS: Builtin[] = [
  { id: 'cleanup', name: 'KI-Nachbearbeitung', description: 'Räumt Füllwörter, Grammatik und Selbstkorrekturen auf.', category: 'ki' },
  { id: 'snippets', name: 'Textbausteine', description: 'Ein Stichwort sagen, einen gespeicherten Text einfügen.', category: 'produktivitaet' },
  { id: 'clipboard', name: 'Zwischenablage', description: 'Legt jedes Diktat zusätzlich in der Zwischenablage ab.', category: 'produktivitaet' },
  { id: 'discord', name: 'Discord', description: 'Schaltet dich stumm, solange du diktierst.', category: 'chat' },
];

export const CATEGORIES: { id: Kategorie; label: string }[] = [
  { id: 'ki', label: 'KI' },
  { id: 'produktivitaet', label: 'Produktivität' },
  { id: 'notizen', label: 'Notizen' },
  { id: 'chat', label: 'Chat' },
  { id: 'medien', label: 'Medien' },
  { id: 'entwickler', label: 'Entwickler' },
];

/** Only categories that hold a built-in entry get a chip. */
export const FILTER_CATEGORIES = CATEGORIES.filter((c) => BUILTIN_INTEGRATIONS.some((b) => b.category === c.id));

export type Filter = 'alle' | 'aktiv' | Kategorie;

export function isActive(id: BuiltinId, settings: Settings): boolean {
  switch (id) {
    case 'discord':
      return settings.discord.enabled;
    case 'cleanup':
      return postProcessingOn(settings);
    default:
      return settings.integrations.enabled.includes(id);
  }
}

/** Removes the id and, when switching on, appends it at the end: never listed twice. */
export function toggled(list: string[], id: string, on: boolean): string[] {
  const rest = list.filter((entry) => entry !== id);
  return on ? [...rest, id] : rest;
}

const matches = (search: string, ...texts: string[]) => {
  const needle = search.trim().toLocaleLowerCase('de-DE');
  return needle === '' || texts.some((t) => t.toLocaleLowerCase('de-DE').includes(needle));
};

export function visibleBuiltins(settings: Settings, filter: Filter, search: string): Builtin[] {
  return BUILTIN_INTEGRATIONS.filter(
    (b) =>
      (filter === 'alle' || (filter === 'aktiv' ? isActive(b.id, settings) : b.category === filter)) &&
      matches(search, b.name, b.description),
  );
}

export function visibleAddons(addons: AddonInfo[], settings: Settings, filter: Filter, search: string): AddonInfo[] {
  if (filter !== 'alle' && filter !== 'aktiv') return [];
  return addons.filter(
    (a) => (filter === 'alle' || settings.addons.enabled.includes(a.id)) && matches(search, a.name, a.description),
  );
}

export type CardRef = { kind: 'builtin'; entry: Builtin } | { kind: 'addon'; entry: AddonInfo };

/** The expanded card first (built-in before add-on), then the rest in their own order. */
export function cardOrder(builtins: Builtin[], addons: AddonInfo[], expanded: string | null): CardRef[] {
  const cards: CardRef[] = [
    ...builtins.map((entry): CardRef => ({ kind: 'builtin', entry })),
    ...addons.map((entry): CardRef => ({ kind: 'addon', entry })),
  ];
  const first = cards.filter((c) => c.entry.id === expanded);
  return [...first, ...cards.filter((c) => c.entry.id !== expanded)];
}

export const countActive = (settings: Settings, addons: AddonInfo[]) =>
  BUILTIN_INTEGRATIONS.filter((b) => isActive(b.id, settings)).length + addons.filter((a) => a.enabled).length;

export interface CardStatus {
  text: string;
  ton: Ton;
  title?: string;
}

export interface DiscordFacts {
  running: boolean;
  pipes: number;
}

export function modelInUse(settings: Settings): string {
  const g = settings.gemini;
  switch (g.provider) {
    case 'antigravity':
      return g.antigravityModel ?? 'Vorgabe der CLI';
    case 'codex':
      return g.codexModel ?? 'Vorgabe der CLI';
    case 'openrouter':
      return g.openrouterModel ?? 'kein Modell gewählt';
    case 'openai_compatible':
      return g.openaiModel ?? 'kein Modell gewählt';
    default:
      return g.model;
  }
}

export const snippetCount = (n: number) => (n === 1 ? '1 Baustein' : `${n} Bausteine`);

export function builtinStatus(id: BuiltinId, settings: Settings, discord: DiscordFacts | null): CardStatus | null {
  const active = isActive(id, settings);
  switch (id) {
    case 'discord':
      if (!discord) return null;
      return discord.running
        ? { text: discord.pipes > 1 ? `läuft (${discord.pipes})` : 'läuft', ton: 'aktiv', title: 'Discord läuft' }
        : { text: 'nicht gestartet', ton: 'aus', title: 'Discord läuft nicht' };
    case 'cleanup':
      return active ? { text: `Aktiv · ${providerName(settings.gemini.provider)}`, ton: 'aktiv' } : { text: 'Aus', ton: 'aus' };
    case 'snippets': {
      const n = settings.integrations.snippets.length;
      if (active) return n > 0 ? { text: `Aktiv · ${snippetCount(n)}`, ton: 'aktiv' } : { text: 'Eingeschaltet, noch kein Baustein', ton: 'hinweis' };
      return { text: n > 0 ? snippetCount(n) : 'Aus', ton: 'aus' };
    }
    case 'clipboard':
      return active ? { text: 'Eingeschaltet, noch ohne Wirkung', ton: 'hinweis' } : { text: 'Aus', ton: 'aus' };
  }
}

export function builtinFootnote(id: BuiltinId, settings: Settings): string {
  if (id === 'cleanup') return `Mitgeliefert · ${modelInUse(settings)}`;
  if (id === 'discord') return `Mitgeliefert · ${settings.discord.muteVia === 'rpc' ? 'Discord-Schnittstelle' : 'Tastenkürzel'}`;
  return 'Mitgeliefert';
}

// ---- add-ons ----

export function addonStatus(addon: AddonInfo): CardStatus {
  if (addon.problem) return { text: addon.problem, ton: 'hinweis' };
  if (addon.enabled && addon.running) return { text: 'Aktiv', ton: 'aktiv' };
  if (addon.enabled) return { text: 'Eingeschaltet, läuft nicht', ton: 'hinweis' };
  return { text: 'Aus', ton: 'aus' };
}

export const seesDictations = (addon: AddonInfo) => addon.events.includes('transcript.final');

export function addonSettingValue(settings: Settings, addonId: string, setting: AddonSetting): unknown {
  const stored = (settings.addons.config[addonId] as Record<string, unknown> | undefined)?.[setting.key];
  return stored === undefined ? setting.default : stored;
}

/** The highlighted option: a stored text as it is, anything else through the default. */
export function choiceValue(settings: Settings, addonId: string, setting: AddonSetting): string {
  const stored = (settings.addons.config[addonId] as Record<string, unknown> | undefined)?.[setting.key];
  return typeof stored === 'string' ? stored : String(setting.default);
}

export function withAddonSetting(settings: Settings, addonId: string, key: string, value: unknown): Settings {
  const current = (settings.addons.config[addonId] as Record<string, unknown> | undefined) ?? {};
  return {
    ...settings,
    addons: { ...settings.addons, config: { ...settings.addons.config, [addonId]: { ...current, [key]: value } } },
  };
}

export type UpdateState = 'unbekannt' | 'aktuell' | 'aktualisiert' | { version: string };

export function updateLine(state: UpdateState): string | null {
  if (state === 'aktuell') return 'Neueste Fassung';
  if (state === 'aktualisiert') return 'Aktualisiert — es bleibt aus, bis du es wieder einschaltest.';
  if (state === 'unbekannt') return null;
  return `Fassung ${state.version} verfügbar`;
}
