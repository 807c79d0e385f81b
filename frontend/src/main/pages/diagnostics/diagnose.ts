// Where the time of a dictation went and why it was slow, in words a user can pass on.
import { computePathLabel, fitsWithReserve, formatMegabytes as formatMb } from '../../models/modelLogic';
import { words } from '../../../lib/platformWords';
import { isHttpProvider, providerName } from '../../../lib/providers';
import type {
  CudaStatus,
  DictationMetrics,
  EngineStatus,
  HardwareInfo,
  ModelInfo,
  Settings,
  VerlaufEintrag,
} from '../../../lib/types';

const oneDecimal = (n: number) => n.toLocaleString('de-DE', { minimumFractionDigits: 1, maximumFractionDigits: 1 });

export function formatDuration(ms: number): string {
  return ms < 1000 ? `${Math.round(ms)} ms` : `${oneDecimal(ms / 1000)} s`;
}

export function formatFactor(factor: number): string {
  return factor < 10 ? `${oneDecimal(factor)}×` : `${Math.round(factor).toLocaleString('de-DE')}×`;
}

export const formatGb = (megabytes: number) => `${oneDecimal(megabytes / 1024)} GB`;

export const yesNo = (value: boolean) => (value ? 'ja' : 'nein');

export function formatClock(ms: number): string {
  return new Date(ms).toLocaleTimeString('de-DE', { hour: '2-digit', minute: '2-digit', second: '2-digit' });
}

/** A run's model, or what stood in for it when the provider was left to choose. */
export function modelText(entry: VerlaufEintrag): string {
  return entry.modell ?? (isHttpProvider(entry.anbieter) ? 'ohne Modellangabe' : 'Vorgabe der CLI');
}

// ---- time split ----

const SECTIONS = [
  { id: 'reaktion', label: 'Reaktion', field: 'hotkeyToRecordingMs', colour: 'bg-zinc-700' },
  { id: 'aufnahme', label: 'Aufnahme', field: 'recordingMs', colour: 'bg-zinc-500' },
  { id: 'erkennung', label: 'Erkennung', field: 'transcriptionMs', colour: 'bg-indigo-400' },
  { id: 'nachbearbeitung', label: 'Nachbearbeitung', field: 'postProcessingMs', colour: 'bg-violet-400/70' },
  { id: 'einfuegen', label: 'Einfügen', field: 'injectionMs', colour: 'bg-emerald-400/60' },
] as const;

export interface SplitSection {
  id: string;
  label: string;
  ms: number;
  share: number;
  colour: string;
}

export interface TimeSplit {
  sections: SplitSection[];
  totalMs: number | null;
  audioMs: number | null;
  realtimeFactor: number | null;
}

export function timeSplit(metrics: DictationMetrics | null | undefined): TimeSplit | null {
  if (!metrics) return null;
  const shown = SECTIONS.flatMap((s) => {
    const ms = metrics[s.field];
    return ms === null || ms === undefined ? [] : [{ id: s.id, label: s.label, ms, colour: s.colour }];
  });
  if (shown.length === 0) return null;
  const sum = shown.reduce((total, s) => total + s.ms, 0);
  return {
    sections: shown.map((s) => ({ ...s, share: sum === 0 ? 0 : s.ms / sum })),
    totalMs: metrics.totalMs,
    audioMs: metrics.audioMs,
    realtimeFactor: metrics.realtimeFactor,
  };
}

// ---- post-processing history ----

export interface HistoryStats {
  count: number;
  uebernommen: number;
  verworfen: number;
  uebersprungen: number;
  amZeitlimit: number;
  median: number | null;
  longest: number | null;
}

export function historyStats(history: VerlaufEintrag[]): HistoryStats | null {
  if (history.length === 0) return null;
  const durations = history
    .map((e) => e.dauerMs)
    .filter((d): d is number => d !== null && d !== undefined)
    .sort((a, b) => a - b);
  const counted = (ergebnis: VerlaufEintrag['ergebnis']) => history.filter((e) => e.ergebnis === ergebnis).length;
  return {
    count: history.length,
    uebernommen: counted('übernommen'),
    verworfen: counted('verworfen'),
    uebersprungen: counted('übersprungen'),
    amZeitlimit: history.filter((e) => e.zeitlimitGerissen).length,
    median: durations.length ? durations[Math.floor(durations.length / 2)] : null,
    longest: durations.length ? durations[durations.length - 1] : null,
  };
}

export function historySummary(stats: HistoryStats): string {
  let text = `${stats.count} ${stats.count === 1 ? 'Lauf' : 'Läufe'}: ${stats.uebernommen} übernommen`;
  if (stats.verworfen > 0) {
    text += `, ${stats.verworfen} verworfen`;
    if (stats.amZeitlimit > 0) text += ` (${stats.amZeitlimit} am Zeitlimit)`;
  }
  if (stats.uebersprungen > 0) text += `, ${stats.uebersprungen} übersprungen`;
  if (stats.median !== null) {
    text += `, Median ${formatDuration(stats.median)}`;
    if (stats.longest !== stats.median) text += `, längster ${formatDuration(stats.longest!)}`;
  }
  return text;
}

export function wayText(entry: VerlaufEintrag): string | null {
  const after = entry.angenommenNachMs;
  switch (entry.weg) {
    case 'vorgeheizt':
      return after !== null
        ? `vorgeheizt, angenommen nach ${formatDuration(after)}`
        : 'vorgeheizt, ohne eine Zeile Antwort';
    case 'kalt':
      return after !== null
        ? `kalt gestartet, erste Zeile nach ${formatDuration(after)}`
        : 'kalt gestartet, ohne eine Zeile Antwort';
    case 'stumm_dann_kalt':
      return 'vorgeheizt, blieb stumm, kalt neu gestartet';
    default:
      return null;
  }
}

/** One run in a line; the full form also says why it was not taken. */
export function runText(entry: VerlaufEintrag, full: boolean): string {
  const parts: string[] = [entry.ergebnis];
  if (entry.dauerMs !== null) parts.push(formatDuration(entry.dauerMs));
  if (entry.zeitlimitGerissen) parts.push('Zeitlimit gerissen');
  const way = wayText(entry);
  if (way) parts.push(way);
  if (full && entry.grund && entry.ergebnis !== 'übernommen') parts.push(entry.grund);
  return parts.join(' · ');
}

// ---- the finding ----

export type Ziel = 'ai' | 'models' | null;

export interface Finding {
  art: string;
  satz: string;
  grundlage: string;
  schritt: string;
  ziel: Ziel;
  auffaellig: boolean;
}

export interface FindingInput {
  metrics: DictationMetrics | null;
  entry: VerlaufEintrag | null;
  settings: Settings | null;
  engine: EngineStatus | null;
  hardware: HardwareInfo | null;
  cuda: CudaStatus | null;
  models: ModelInfo[];
}

interface Reason {
  basis: string;
  step: string;
  page: Ziel;
}

function antigravityReason(entry: VerlaufEintrag, settings: Settings | null): Omit<Reason, 'page'> {
  const model = modelText(entry);
  const accepted = entry.angenommenNachMs;
  if (entry.weg === 'vorgeheizt' && accepted !== null && entry.dauerMs !== null) {
    return {
      basis:
        `Der vorgeheizte Prozess nahm den Auftrag nach ${formatDuration(accepted)} an — ` +
        (entry.zeitlimitGerissen
          ? `danach kam vom Dienst hinter ${model} bis zum Limit keine Antwort.`
          : `die übrigen ${formatDuration(Math.max(0, entry.dauerMs - accepted))} gehören dem Dienst hinter ${model}.`),
      step: 'Auf der Seite „KI" ein anderes Modell wählen — der Prozessstart ist hier nicht das Problem.',
    };
  }
  if (entry.weg === 'kalt') {
    return {
      basis:
        'Es stand kein vorgeheizter Prozess bereit; der Programmstart steckt in der Zeit.' +
        (accepted !== null ? ` Der Prozess meldete sich erst nach ${formatDuration(accepted)}.` : ''),
      step: settings?.gemini.keepCliWarm
        ? 'Nichts umzustellen: Der nächste Prozess wird nach jedem Diktat vorab gestartet.'
        : 'Auf der Seite „KI" „CLI warm halten" einschalten — dann fällt der Programmstart nicht mehr in die Wartezeit.',
    };
  }
  if (entry.weg === 'stumm_dann_kalt') {
    return {
      basis:
        'Der vorgeheizte Prozess blieb stumm; danach wurde kalt neu gestartet, und dieser Start steckt in der Zeit.',
      step: 'Bleibt es dabei, auf der Seite „KI" ein anderes Modell oder Gemini wählen.',
    };
  }
  return { basis: `Modell ${model}.`, step: 'Auf der Seite „KI" ein anderes Modell wählen.' };
}

const IGNORED_SKIPS = ['abgeschaltet', 'zu kurz', 'Tastendruck'];

function postProcessingFinding(input: FindingInput, transcriptionMs: number): Finding | null {
  const { entry, settings } = input;
  const pp = input.metrics?.postProcessingMs ?? null;
  const slow = pp !== null && pp >= 1000 && pp > transcriptionMs;
  const finding = (art: string, satz: string, grundlage: string, schritt: string): Finding => ({
    art,
    satz,
    grundlage,
    schritt,
    ziel: 'ai',
    auffaellig: true,
  });
  const versus = () => `Nachbearbeitung ${formatDuration(pp!)} gegenüber ${formatDuration(transcriptionMs)} Erkennung.`;

  if (!entry) {
    if (!slow) return null;
    const who = settings ? providerName(settings.gemini.provider) : 'die Nachbearbeitung';
    return finding(
      'nachbearbeitung',
      `Nicht die Erkennung kostet die Zeit, sondern die Nachbearbeitung durch ${who}.`,
      `${versus()} Ob der Programmstart oder der Dienst die Zeit gekostet hat, ist ohne Befund des Kerns nicht feststellbar.`,
      'Auf der Seite „KI" ein anderes Modell oder einen anderen Anbieter wählen.',
    );
  }

  const provider = providerName(entry.anbieter);
  const model = modelText(entry);
  const took = entry.dauerMs !== null ? ` nach ${formatDuration(entry.dauerMs)}` : '';
  const antigravity = entry.anbieter === 'antigravity' ? antigravityReason(entry, settings) : null;

  if (entry.ergebnis === 'verworfen' && entry.zeitlimitGerissen) {
    const limit = entry.zeitlimitMs !== null ? ` von ${formatDuration(entry.zeitlimitMs)}` : '';
    return finding(
      'nachbearbeitung_gescheitert',
      'Die Nachbearbeitung hat das Zeitlimit gerissen — eingefügt wurde der Rohtext.',
      `Abgebrochen${took}, Zeitlimit${limit}. ` + (antigravity?.basis ?? `${provider} (${model}) hat nicht geantwortet.`),
      antigravity?.step ?? 'Auf der Seite „KI" das Zeitlimit erhöhen oder ein schnelleres Modell wählen.',
    );
  }
  if (entry.ergebnis === 'verworfen') {
    return finding(
      'nachbearbeitung_gescheitert',
      'Die Nachbearbeitung ist gescheitert — eingefügt wurde der Rohtext.',
      `${provider} (${model})${took}: ${entry.grund ?? 'ohne Angabe eines Grundes'}`,
      'Auf der Seite „KI" den Probelauf starten — er zeigt dieselbe Meldung.',
    );
  }
  if (entry.ergebnis === 'übersprungen' && !IGNORED_SKIPS.includes(entry.grund ?? '')) {
    return finding(
      'nachbearbeitung_ausgelassen',
      'Die Nachbearbeitung ist eingeschaltet, kam aber nicht zum Zug.',
      `${provider}: ${entry.grund ?? 'ohne Angabe eines Grundes'}.`,
      'Auf der Seite „KI" die Einrichtung vervollständigen.',
    );
  }
  if (slow) {
    return finding(
      'nachbearbeitung',
      `Nicht die Erkennung kostet die Zeit, sondern die Nachbearbeitung durch ${provider}.`,
      `${versus()} ` +
        (antigravity?.basis ?? `${provider} (${model}) brauchte ${formatDuration(entry.dauerMs ?? pp!)} für die Antwort.`),
      antigravity?.step ?? 'Auf der Seite „KI" ein schnelleres Modell wählen oder die Nachbearbeitung abschalten.',
    );
  }
  return null;
}

function processorReason({ settings, cuda, engine }: FindingInput): Reason {
  const note = engine?.note ? ` Der Kern meldet dazu: „${engine.note}"` : '';
  if (settings?.whisper.backend === 'cpu') {
    return {
      basis: `In den Einstellungen steht „Prozessor" als Rechenpfad.${note}`,
      step: 'Auf der Seite „Modelle" oben auf „Grafikkarte" umstellen.',
      page: 'models',
    };
  }
  if (!cuda) {
    return {
      basis: `Warum, ist nicht feststellbar: Die Grafikbeschleunigung liess sich nicht abfragen.${note}`,
      step: 'Die Seite „Modelle" öffnen — dort steht, ob Treiber und Laufzeit vorhanden sind.',
      page: 'models',
    };
  }
  if (!cuda.driverPresent) {
    return {
      basis: `Es ist kein NVIDIA-Treiber vorhanden.${note}`,
      step: 'Den NVIDIA-Treiber installieren und Zarvo Dedev neu starten.',
      page: null,
    };
  }
  if (!cuda.advice.usable) {
    return {
      basis: `${cuda.advice.reason ?? 'Die Karte kommt für CUDA nicht in Frage.'}${note}`,
      step: 'Auf dem Prozessor die kleinste Genauigkeitsstufe wählen — Seite „Modelle".',
      page: 'models',
    };
  }
  if (cuda.state === 'ready') {
    return {
      basis: `Die cuBLAS-Laufzeit liegt bereit; diese Fassung ist für ${computePathLabel(engine?.compiledBackend)} übersetzt.${note}`,
      step: `Zarvo Dedev neu starten — die Weitergabe an ${words.cudaProgram} greift erst beim nächsten Start.`,
      page: null,
    };
  }
  return {
    basis: `Die cuBLAS-Laufzeit ist nicht eingerichtet — ohne sie rechnet auch eine vorhandene Karte nicht.${note}`,
    step: 'Auf der Seite „Modelle" unter „Grafikbeschleunigung" einrichten und danach Zarvo Dedev neu starten.',
    page: 'models',
  };
}

/** The model recognition ran with: the loaded one, else the chosen one. */
export function currentModelId(engine: EngineStatus | null, settings: Settings | null): string | null {
  return engine?.descriptor?.modelId ?? settings?.whisper.model ?? null;
}

export function latencyFinding(input: FindingInput): Finding {
  const { metrics, engine, hardware, cuda, settings } = input;
  const transcriptionMs = metrics?.transcriptionMs ?? null;
  if (!metrics || transcriptionMs === null) {
    return {
      art: 'unbekannt',
      satz: 'Es liegt keine Messung vor.',
      grundlage: 'Ohne ein abgeschlossenes Diktat gibt es keine Abschnittszeiten — und ohne sie keine Ursache.',
      schritt: 'Ein Diktat aufnehmen und diese Seite danach erneut öffnen.',
      ziel: null,
      auffaellig: false,
    };
  }
  const postProcessing = postProcessingFinding(input, transcriptionMs);
  if (postProcessing) return postProcessing;

  const factor = metrics.realtimeFactor;
  if (factor === null) {
    return {
      art: 'unbekannt',
      satz: 'Wie schnell die Erkennung war, ist nicht feststellbar.',
      grundlage: `Die Erkennung dauerte ${formatDuration(transcriptionMs)}, aber die Länge des Audios wurde nicht gemessen — ohne sie gibt es keinen Echtzeitfaktor.`,
      schritt: 'Ein weiteres Diktat aufnehmen; die Messung entsteht beim Stoppen der Aufnahme.',
      ziel: null,
      auffaellig: false,
    };
  }
  const q = `Die Erkennung lief mit ${formatFactor(factor)} Echtzeit — ${formatDuration(transcriptionMs)} für ${formatDuration(metrics.audioMs ?? 0)} Audio.`;
  if (factor >= 1) {
    return { art: 'unauffaellig', satz: 'Kein auffälliger Wert.', grundlage: q, schritt: 'Nichts zu tun.', ziel: null, auffaellig: false };
  }

  const backend = engine?.descriptor?.backend ?? null;
  const gpu = hardware?.gpu ?? null;
  if (backend === 'cpu' && (gpu !== null || cuda?.driverPresent)) {
    const reason = processorReason(input);
    return {
      art: 'prozessor',
      satz: 'Die Erkennung rechnet auf dem Prozessor, obwohl eine Grafikkarte da ist.',
      grundlage: `${q}${gpu ? ` ${gpu.name} ist vorhanden.` : ' Ein NVIDIA-Treiber ist vorhanden.'} ${reason.basis}`,
      schritt: reason.step,
      ziel: reason.page,
      auffaellig: true,
    };
  }

  const modelId = currentModelId(engine, settings);
  const model = input.models.find((m) => m.id === modelId) ?? null;
  if (model && backend !== null && backend !== 'cpu' && gpu && !fitsWithReserve(gpu, model.approxMemoryMb)) {
    return {
      art: 'speicher',
      satz: 'Das Modell passt nicht mit Reserve in den freien Grafikspeicher — die Karte lagert aus.',
      grundlage: `${q} ${model.label} braucht rund ${formatMb(model.approxMemoryMb)}, auf ${gpu.name} sind gerade ${formatMb(gpu.freeVramMb)} von ${formatMb(gpu.totalVramMb)} frei. Der freie Speicher ist der von jetzt, nicht der vom Diktat.`,
      schritt:
        'Auf der Seite „Modelle" eine kleinere Genauigkeitsstufe wählen oder das schliessen, was den Grafikspeicher sonst noch belegt.',
      ziel: 'models',
      auffaellig: true,
    };
  }
  if (engine && !engine.loaded) {
    return {
      art: 'nachgeladen',
      satz: 'Das Modell liegt nicht im Speicher — dann steckt das Laden in der Erkennungszeit.',
      grundlage: `${q} Die Erkennung meldet sich als nicht geladen.`,
      schritt: 'Auf der Seite „Modelle" das Modell bereitstellen und es geladen lassen.',
      ziel: 'models',
      auffaellig: true,
    };
  }
  return {
    art: 'ungeklaert',
    satz: 'Die Erkennung war langsam; keine der bekannten Ursachen trifft zu.',
    grundlage:
      `${q} Rechenpfad ${computePathLabel(backend)}` +
      (model ? `, Modell ${model.label}` : '') +
      (gpu ? `, ${formatMb(gpu.freeVramMb)} Grafikspeicher frei` : ', kein Hardwarebefund') +
      '.',
    schritt: 'Den Bericht kopieren und weitergeben — mit diesen Zahlen lässt sich weitersuchen, ohne am Rechner zu sitzen.',
    ziel: null,
    auffaellig: true,
  };
}
