// The pure rules behind the model widgets: labels, the action a model's state
// offers, whether the graphics card can be used, and the recommendation.
import { formatBytes } from '../../lib/format';
import type { CudaStatus, HardwareInfo, ModelInfo, ModelProgress, ModelState } from '../../lib/types';

/** The model id under which the graphics runtime's download reports its progress. */
export const CUDA_RUNTIME_ID = 'cuda-runtime';

export type Pfad = 'gpu' | 'cpu';
export type ModelAktion = 'bereitstellen' | 'verwenden' | 'pruefen' | 'fortsetzen' | 'holen';

/** What the page knows about the machine when it recommends a model. */
export interface Befund {
  compiled: string | null;
  hardware: HardwareInfo | null;
  cuda: CudaStatus | null;
}

export interface ModelActionInfo {
  aktion: ModelAktion;
  /** The label read out by screen readers. */
  langLabel: string;
  knopf: string | null;
  zustand: string | null;
  hinweis: string | null;
}

export function computePathLabel(path: string | null | undefined): string {
  if (!path) return '—';
  return { cuda: 'CUDA (NVIDIA)', vulkan: 'Vulkan', cpu: 'CPU' }[path] ?? path;
}

export function quantizationLabel(quantization: string): string {
  return { f16: 'Volle Genauigkeit', q8_0: 'Hohe Genauigkeit', q5_0: 'Gute Genauigkeit' }[quantization] ?? quantization;
}

export const formatMegabytes = (mb: number) => `${mb.toLocaleString('de-DE')} MB`;

export function progressFraction(progress: Pick<ModelProgress, 'doneBytes' | 'totalBytes'> | null): number {
  if (!progress) return 0;
  return Math.min(1, progress.doneBytes / Math.max(1, progress.totalBytes));
}

export const progressPhaseText = (progress: Pick<ModelProgress, 'phase'>) =>
  progress.phase === 'verifying' ? 'Prüfsumme wird gebildet' : 'Wird geladen';

export const progressBytesText = (progress: Pick<ModelProgress, 'doneBytes' | 'totalBytes'>) =>
  `${formatBytes(progress.doneBytes)} / ${formatBytes(progress.totalBytes)}`;

export const MODEL_STATE_BADGE: Record<ModelState, { text: string; tone: 'neutral' | 'amber' | 'emerald' | 'red' }> = {
  missing: { text: 'Nicht heruntergeladen', tone: 'neutral' },
  partial: { text: 'Unvollständig', tone: 'amber' },
  unverified: { text: 'Ungeprüft', tone: 'amber' },
  ready: { text: 'Vorhanden', tone: 'emerald' },
  damaged: { text: 'Beschädigt', tone: 'red' },
};

function fetchLabels(bundled: boolean) {
  return bundled
    ? { langLabel: 'Übernehmen und verwenden', knopf: 'Übernehmen' }
    : { langLabel: 'Herunterladen und verwenden', knopf: 'Herunterladen' };
}

export function modelAction(model: Pick<ModelInfo, 'state' | 'bundled'>, chosen: boolean): ModelActionInfo {
  switch (model.state) {
    case 'ready':
      return chosen
        ? { aktion: 'bereitstellen', langLabel: 'Bereitstellen', knopf: null, zustand: 'Vorhanden', hinweis: null }
        : { aktion: 'verwenden', langLabel: 'Verwenden', knopf: null, zustand: 'Vorhanden', hinweis: null };
    case 'unverified':
      return {
        aktion: 'pruefen',
        langLabel: 'Prüfen und verwenden',
        knopf: 'Prüfen',
        zustand: 'Ungeprüft',
        hinweis: 'Noch ungeprüft — die Auswahl bildet zuerst die Prüfsumme.',
      };
    case 'partial':
      return {
        aktion: 'fortsetzen',
        langLabel: 'Download fortsetzen',
        knopf: 'Fortsetzen',
        zustand: 'Unvollständig',
        hinweis: 'Nur teilweise geladen — die Auswahl setzt den Download fort.',
      };
    case 'damaged':
      return {
        aktion: 'holen',
        ...fetchLabels(model.bundled),
        zustand: 'Beschädigt',
        hinweis: 'Beschädigt — die Auswahl lädt die Datei neu.',
      };
    default:
      return model.bundled
        ? {
            aktion: 'holen',
            ...fetchLabels(true),
            zustand: 'Im Paket enthalten',
            hinweis: 'Liegt im Installationspaket — die Auswahl übernimmt sie von dort.',
          }
        : {
            aktion: 'holen',
            ...fetchLabels(false),
            zustand: null,
            hinweis: 'Noch nicht heruntergeladen — die Auswahl holt die Datei zuerst.',
          };
  }
}

export function fitsWithReserve(gpu: Pick<NonNullable<HardwareInfo['gpu']>, 'freeVramMb'>, mb: number): boolean {
  return gpu.freeVramMb >= mb + Math.floor(mb / 4);
}

export interface GpuPfadPruefung {
  moeglich: boolean;
  hinweis: string | null;
  grund: string | null;
}

export function gpuPathCheck(befund: Befund): GpuPfadPruefung {
  if (befund.compiled === 'cuda' || befund.compiled === 'vulkan') return { moeglich: true, hinweis: null, grund: null };
  const { cuda } = befund;
  if (!cuda) return { moeglich: false, hinweis: null, grund: 'Die Grafikbeschleunigung liess sich nicht abfragen.' };
  if (!cuda.driverPresent)
    return { moeglich: false, hinweis: null, grund: cuda.advice.reason ?? 'Es wurde kein NVIDIA-Treiber gefunden.' };
  if (!cuda.advice.usable)
    return { moeglich: false, hinweis: null, grund: cuda.advice.reason ?? 'Die Karte kommt für CUDA nicht in Frage.' };
  return {
    moeglich: true,
    grund: null,
    hinweis:
      cuda.state === 'ready'
        ? 'Wirkt ab dem nächsten Start — dafür startet die CUDA-Fassung.'
        : 'Braucht die Grafikbeschleunigung von weiter unten und danach einen Neustart.',
  };
}

export interface Empfehlung {
  modelId: string;
  pfad: Pfad;
  grundlage: string;
  belastbar: boolean;
}

/** Largest first: the most accurate model leads, the smallest is the last. */
const byMemoryDescending = (models: ModelInfo[]) => [...models].sort((a, b) => b.approxMemoryMb - a.approxMemoryMb);

const NO_USABLE_GPU = 'Es wurde keine nutzbare Grafikkarte gefunden.';

export function recommendModel(models: ModelInfo[], befund: Befund): Empfehlung | null {
  if (models.length === 0) return null;
  const sorted = byMemoryDescending(models);
  const smallest = sorted[sorted.length - 1].id;
  const check = gpuPathCheck(befund);
  const gpu = befund.hardware?.gpu ?? null;

  if (check.moeglich && gpu) {
    const index = sorted.findIndex((m) => fitsWithReserve(gpu, m.approxMemoryMb));
    const frei = `${gpu.name}: ${formatMegabytes(gpu.freeVramMb)} von ${formatMegabytes(gpu.totalVramMb)} Grafikspeicher frei`;
    if (index === 0)
      return { modelId: sorted[0].id, pfad: 'gpu', belastbar: true, grundlage: `${frei} — das genaueste Modell passt mit Reserve hinein.` };
    if (index > 0)
      return {
        modelId: sorted[index].id,
        pfad: 'gpu',
        belastbar: true,
        grundlage: `${frei} — das genaueste Modell, das mit Reserve hineinpasst. Für mehr fehlt gerade Grafikspeicher.`,
      };
    return {
      modelId: smallest,
      pfad: 'cpu',
      belastbar: true,
      grundlage: `${gpu.name}: nur ${formatMegabytes(gpu.freeVramMb)} Grafikspeicher frei — zu wenig für jedes Modell mit Reserve. Auf dem Prozessor belegt die kleinste Stufe am wenigsten Arbeitsspeicher.`,
    };
  }
  if (check.moeglich)
    return {
      modelId: smallest,
      pfad: 'gpu',
      belastbar: false,
      grundlage:
        befund.compiled === 'vulkan'
          ? 'Diese Fassung rechnet über Vulkan; der freie Grafikspeicher liess sich nicht abfragen. Deshalb die Stufe mit dem geringsten Bedarf.'
          : 'Der freie Grafikspeicher liess sich nicht abfragen. Deshalb die Stufe mit dem geringsten Bedarf.',
    };
  if (!befund.hardware && !befund.cuda)
    return {
      modelId: smallest,
      pfad: 'cpu',
      belastbar: false,
      grundlage:
        'Die Hardware liess sich nicht bestimmen. Deshalb die Stufe, die überall läuft: geringster Speicherbedarf, auf dem Prozessor.',
    };
  const system = befund.hardware?.system;
  const frei = system ? ` (${formatMegabytes(system.availableRamMb)} frei)` : '';
  return {
    modelId: smallest,
    pfad: 'cpu',
    belastbar: true,
    grundlage: `${check.grund ?? NO_USABLE_GPU} Auf dem Prozessor belegt die kleinste Stufe am wenigsten Arbeitsspeicher${frei}.`,
  };
}

export interface PfadReiter {
  pfad: Pfad;
  label: string;
  waehlbar: boolean;
  grund: string | null;
}

export interface ModelZeile {
  modelId: string;
  name: string;
  meta: string;
  hinweis: string | null;
  state: ModelState;
  bundled: boolean;
  aktiv: boolean;
  empfohlen: boolean;
  aufDerPlatte: boolean;
  aktion: ModelAktion;
  langLabel: string;
  knopf: string | null;
  zustand: string | null;
}

export interface ModelChoice {
  reiter: PfadReiter[];
  pfad: Pfad;
  backend: 'cpu' | 'auto';
  pfadHinweis: string | null;
  zeilen: ModelZeile[];
  empfehlungTitel: string;
  grundlage: string;
  belastbar: boolean;
}

export const backendOfPath = (pfad: Pfad): 'cpu' | 'auto' => (pfad === 'cpu' ? 'cpu' : 'auto');

export function modelChoice(
  models: ModelInfo[],
  befund: Befund,
  current: { model: string; backend: string },
): ModelChoice | null {
  const empfehlung = recommendModel(models, befund);
  if (!empfehlung) return null;
  const check = gpuPathCheck(befund);
  const pfad: Pfad = current.backend === 'cpu' ? 'cpu' : check.moeglich ? 'gpu' : 'cpu';
  const gpu = befund.hardware?.gpu ?? null;
  const speicher = pfad === 'gpu' ? 'Grafikspeicher' : 'Arbeitsspeicher';

  const zeilen = byMemoryDescending(models).map((model): ModelZeile => {
    const chosen = model.id === current.model;
    const action = modelAction(model, chosen);
    const tooBig =
      pfad === 'gpu' && gpu && !fitsWithReserve(gpu, model.approxMemoryMb)
        ? `Passt gerade nicht mit Reserve in den freien Grafikspeicher (${formatMegabytes(gpu.freeVramMb)} frei).`
        : null;
    const hinweis = [tooBig, action.hinweis].filter(Boolean).join(' ') || null;
    return {
      modelId: model.id,
      name: model.label,
      meta: `${quantizationLabel(model.quantization)} · ${formatBytes(model.sizeBytes)} laden · ~${formatMegabytes(model.approxMemoryMb)} ${speicher}`,
      hinweis,
      state: model.state,
      bundled: model.bundled,
      // The stored choice stays chosen whatever its file's state; the row
      // says beside it whether it can run yet.
      aktiv: chosen,
      empfohlen: model.id === empfehlung.modelId && pfad === empfehlung.pfad,
      aufDerPlatte: model.state !== 'missing',
      aktion: action.aktion,
      langLabel: action.langLabel,
      knopf: action.knopf,
      zustand: action.zustand,
    };
  });

  const recommended = models.find((m) => m.id === empfehlung.modelId)!;
  return {
    reiter: [
      {
        pfad: 'gpu',
        label: befund.compiled === 'vulkan' ? 'Grafikkarte (Vulkan)' : 'Grafikkarte (CUDA)',
        waehlbar: check.moeglich,
        grund: check.moeglich ? null : (check.grund ?? NO_USABLE_GPU),
      },
      { pfad: 'cpu', label: 'Prozessor', waehlbar: true, grund: null },
    ],
    pfad,
    backend: backendOfPath(pfad),
    pfadHinweis: pfad === 'gpu' ? check.hinweis : null,
    zeilen,
    empfehlungTitel: `${recommended.label} ${empfehlung.pfad === 'gpu' ? 'auf der Grafikkarte' : 'auf dem Prozessor'}`,
    grundlage: empfehlung.grundlage,
    belastbar: empfehlung.belastbar,
  };
}
