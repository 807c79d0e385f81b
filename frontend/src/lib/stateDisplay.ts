import type { SessionState } from './types';

export interface StateDisplay {
  label: string;
  detail: string | null;
  /** Utility classes for the state dot and the ring around it. */
  dot: string;
  ring: string;
  pulse: boolean;
}

export const STATE_DISPLAY: Record<SessionState, StateDisplay> = {
  idle: { label: 'Bereit', detail: null, dot: 'bg-emerald-400', ring: 'border-white/10', pulse: false },
  recording: { label: 'Höre zu', detail: 'Sprich jetzt', dot: 'bg-red-400', ring: 'border-red-400/60', pulse: true },
  processing: {
    label: 'Transkribiere',
    detail: 'Whisper verarbeitet die Aufnahme',
    dot: 'bg-sky-400',
    ring: 'border-sky-400/60',
    pulse: true,
  },
  post_processing: {
    label: 'Verfeinere',
    detail: 'Der Text wird nachbearbeitet',
    dot: 'bg-violet-400',
    ring: 'border-violet-400/60',
    pulse: true,
  },
  inserting: {
    label: 'Füge ein',
    detail: 'Der Text geht ins aktive Fenster',
    dot: 'bg-amber-400',
    ring: 'border-amber-400/60',
    pulse: true,
  },
  cancelling: { label: 'Breche ab', detail: null, dot: 'bg-zinc-400', ring: 'border-zinc-400/50', pulse: true },
  error: {
    label: 'Fehler',
    detail: 'Der Vorgang wurde abgebrochen',
    dot: 'bg-rose-500',
    ring: 'border-rose-500/60',
    pulse: false,
  },
};

/** Unknown names (an unexpected event payload) read as idle rather than breaking the page. */
export function stateDisplay(state: SessionState): StateDisplay {
  return STATE_DISPLAY[state] ?? STATE_DISPLAY.idle;
}
