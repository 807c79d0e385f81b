// The guide's rules, apart from its looks: which steps it walks, what its
// buttons say, and the texts that depend on the state.
import { formatBytes } from '../../lib/format';
import type { AudioDevice, CudaStatus, ModelProgress } from '../../lib/types';
import { CUDA_RUNTIME_ID, progressFraction } from '../models/modelLogic';

export const ONBOARDING_STEPS = ['name', 'microphone', 'compute', 'model', 'hotkey', 'mithelfen', 'done'] as const;
export type OnboardingStep = (typeof ONBOARDING_STEPS)[number];

export const RECOMMENDED_MODEL = 'large-v3-turbo-q5_0';

/** The compute step only when the runtime report says the card can be used. */
export function activeSteps(cuda: CudaStatus | null): OnboardingStep[] {
  return cuda?.advice.usable ? [...ONBOARDING_STEPS] : ONBOARDING_STEPS.filter((s) => s !== 'compute');
}

export function nextStep(steps: OnboardingStep[], current: OnboardingStep): OnboardingStep | null {
  const index = steps.indexOf(current);
  return index >= 0 && index + 1 < steps.length ? steps[index + 1] : null;
}

export function previousStep(steps: OnboardingStep[], current: OnboardingStep): OnboardingStep | null {
  const index = steps.indexOf(current);
  return index > 0 ? steps[index - 1] : null;
}

export function forwardLabel(step: OnboardingStep, tried: boolean): string {
  if (step === 'done') return 'Zarvo Dedev öffnen';
  if (step === 'hotkey' && !tried) return 'Überspringen';
  return 'Weiter';
}

/** The seven dots of the full list: the current one wide, those up to it light. */
export function stepDots(current: OnboardingStep): { wide: boolean; lit: boolean }[] {
  const position = ONBOARDING_STEPS.indexOf(current);
  return ONBOARDING_STEPS.map((_, i) => ({ wide: i === position, lit: i <= position }));
}

export function greetingSuffix(name: string | null | undefined): string {
  const trimmed = name?.trim();
  return trimmed ? `, ${trimmed}` : '';
}

/** The trimmed name, null when blank. */
export const nameValue = (name: string) => name.trim() || null;

/** Saved only when it differs from the stored value; null and missing count alike. */
export function nameNeedsSaving(field: string, stored: string | null | undefined): boolean {
  return nameValue(field) !== (stored ?? null);
}

export function progressText(progress: ModelProgress): string {
  if (progress.phase === 'verifying') return 'Prüfsumme wird gebildet';
  return `${formatBytes(progress.doneBytes)} / ${formatBytes(progress.totalBytes)}`;
}

export function deviceDetail(device: AudioDevice): string {
  const channels = device.channels === 1 ? 'Mono' : `${device.channels} Kanäle`;
  return `${(device.sampleRate / 1000).toFixed(1)} kHz · ${channels}${device.isDefault ? ' · Standard' : ''}`;
}

export interface HotkeyMessage {
  text: string;
  amber: boolean;
}

export function hotkeyMessage(keysActive: boolean, tried: boolean, recognised: string | null): HotkeyMessage {
  if (!keysActive)
    return {
      amber: true,
      text: 'Der Tastenhook ist nicht aktiv — die Kombination wird gerade nicht erkannt. Überspring diesen Schritt; unter „Einstellungen" steht später, wie es damit aussieht.',
    };
  if (recognised === null)
    return {
      amber: false,
      text: tried
        ? 'Angekommen. Gleich steht hier, was erkannt wurde.'
        : 'Klappt es nicht, geht es auch ohne — der Schritt lässt sich überspringen.',
    };
  if (recognised.trim() === '')
    return { amber: false, text: 'Es wurde nichts erkannt. Sprich etwas lauter oder näher am Mikrofon.' };
  return { amber: false, text: `„${recognised}" — mehr ist es nicht.` };
}

/** The model line of the last step. */
export function doneModelRow(label: string, ready: boolean, progress: ModelProgress | null) {
  const settled = ready && !progress;
  return {
    title: settled ? `${label} bereit` : `${label} wird geladen`,
    detail: progress
      ? progressText(progress)
      : ready
        ? 'Bereit für das erste Diktat'
        : 'Der Download lässt sich unter „Modelle“ starten',
    fraction: settled ? 1 : progressFraction(progress),
  };
}

export interface PreparingTexts {
  title: string;
  text: string;
  label: string | null;
  button: string;
}

export function preparingTexts(progress: ModelProgress | null, modelLabel: string | null, greeting: string): PreparingTexts {
  if (!progress)
    return {
      title: `Alles bereit${greeting}`,
      text: 'Zarvo Dedev ist bereit für das erste Diktat.',
      label: null,
      button: 'Zarvo Dedev öffnen',
    };
  return {
    title: `Gleich geht es los${greeting}`,
    text:
      progress.phase === 'downloading'
        ? 'Der Download läuft. Das Fenster darf dabei zu bleiben — unterbrochen wird nichts.'
        : 'Die geladene Datei wird gegen ihre Prüfsumme gehalten. Das dauert einen Moment.',
    label: progress.modelId === CUDA_RUNTIME_ID ? 'Grafikbeschleunigung' : (modelLabel ?? 'Spracherkennung'),
    button: 'Trotzdem öffnen',
  };
}
