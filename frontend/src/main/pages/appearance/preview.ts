import type { BarPosition, BarStyle, SessionState } from '../../../lib/types';

export const PREVIEW_STEP_MS = 1800;

/** Where the preview bar moves on after a step; listening waits for "Fertig". */
export function nextPreviewState(state: SessionState): SessionState | null {
  switch (state) {
    case 'processing':
      return 'post_processing';
    case 'post_processing':
      return 'inserting';
    case 'inserting':
      return 'recording';
    default:
      return null;
  }
}

export const BAR_STYLES: { value: BarStyle; label: string; hint: string }[] = [
  { value: 'glass', label: 'Liquid Glass', hint: 'Durchscheinend mit Unschärfe — nimmt die Farben des Untergrunds auf' },
  { value: 'static', label: 'Statisch', hint: 'Deckend, ohne Unschärfe — schont schwache Rechner und Aufnahmesoftware' },
  { value: 'minimal', label: 'Minimal', hint: 'Kleiner und ohne Spiegelung — für alle, denen die Leiste im Weg ist' },
];

export const BAR_POSITIONS: { value: BarPosition; label: string }[] = [
  { value: 'top_left', label: 'Oben links' },
  { value: 'top_center', label: 'Oben mittig' },
  { value: 'top_right', label: 'Oben rechts' },
  { value: 'middle_left', label: 'Mitte links' },
  { value: 'center', label: 'Zentriert' },
  { value: 'middle_right', label: 'Mitte rechts' },
  { value: 'bottom_left', label: 'Unten links' },
  { value: 'bottom_center', label: 'Unten mittig' },
  { value: 'bottom_right', label: 'Unten rechts' },
];

export const isSidePosition = (position: BarPosition) => position === 'middle_left' || position === 'middle_right';
