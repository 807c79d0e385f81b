import type { BarStyle } from '../lib/types';

export interface BarLook {
  height: number;
  idleWidth: number;
  activeWidth: number;
  listeningWidth: number;
  barWidth: number;
  barGap: number;
  barCount: number;
  waveHeight: number;
  icon: number;
  glyph: number;
  gap: number;
  fontSize: number;
  fertig: number;
  verwerfen: number;
  buttonFontSize: number;
  mitWort: boolean;
  stops: string | null;
  border: string;
  shadow: string;
  /** The shadow of a preview: the inner lines drawn sharp, since blurring them anew is most of a step's repaint. */
  previewShadow: string;
  backdrop: string | null;
  edgeLight: boolean;
  glare: boolean;
}

const FULL = {
  height: 52,
  idleWidth: 42,
  activeWidth: 320,
  listeningWidth: 384,
  barWidth: 5,
  barGap: 4,
  barCount: 18,
  waveHeight: 34,
  icon: 26,
  glyph: 18,
  gap: 12,
  fontSize: 12.5,
  fertig: 26,
  verwerfen: 22,
  buttonFontSize: 11.5,
  mitWort: true,
  edgeLight: true,
};

export const BAR_STYLES: Record<BarStyle, BarLook> = {
  glass: {
    ...FULL,
    stops: 'rgba(42,42,44,0.30) 0%, rgba(24,24,26,0.40) 46%, rgba(17,17,19,0.52) 100%',
    border: '1px solid rgba(255,255,255,0.16)',
    shadow:
      '0 16px 36px -14px rgba(0,0,0,0.65), inset 0 1px 0.5px rgba(255,255,255,0.28), inset 0 -1px 0.5px rgba(255,255,255,0.07)',
    previewShadow:
      '0 16px 36px -14px rgba(0,0,0,0.65), inset 0 1px 0 rgba(255,255,255,0.28), inset 0 -1px 0 rgba(255,255,255,0.07)',
    backdrop: 'blur(28px) saturate(1.9)',
    glare: true,
  },
  static: {
    ...FULL,
    stops: '#2a2a2c 0%, #18181a 46%, #111113 100%',
    border: '1px solid rgba(255,255,255,0.14)',
    shadow:
      '0 16px 36px -14px rgba(0,0,0,0.7), inset 0 1px 0.5px rgba(255,255,255,0.16), inset 0 -1px 0.5px rgba(255,255,255,0.05)',
    previewShadow:
      '0 16px 36px -14px rgba(0,0,0,0.7), inset 0 1px 0 rgba(255,255,255,0.16), inset 0 -1px 0 rgba(255,255,255,0.05)',
    backdrop: null,
    glare: false,
  },
  minimal: {
    height: 40,
    idleWidth: 34,
    activeWidth: 268,
    listeningWidth: 300,
    barWidth: 4,
    barGap: 3,
    barCount: 14,
    waveHeight: 24,
    icon: 20,
    glyph: 15,
    gap: 9,
    fontSize: 11.5,
    fertig: 20,
    verwerfen: 18,
    buttonFontSize: 10.5,
    mitWort: false,
    stops: null,
    border: '1px solid rgba(255,255,255,0.10)',
    shadow: '0 10px 24px -12px rgba(0,0,0,0.6)',
    previewShadow: '0 10px 24px -12px rgba(0,0,0,0.6)',
    backdrop: 'blur(18px) saturate(1.6)',
    edgeLight: false,
    glare: false,
  },
};

export const MINIMAL_BACKGROUND = 'rgba(18,18,20,0.50)';

export const EDGE_LIGHT_SHADOW =
  'inset 1.5px 1.5px 1px -1px rgba(255,255,255,0.22), inset -1.5px -1.5px 1px -1px rgba(255,255,255,0.14), inset 0 0 8px 2px rgba(255,255,255,0.04)';
/** The edge light of a preview: the same two lines drawn sharp, without the faint inner glow. */
export const EDGE_LIGHT_PREVIEW_SHADOW =
  'inset 1px 1px 0 -0.5px rgba(255,255,255,0.22), inset -1px -1px 0 -0.5px rgba(255,255,255,0.14)';

export const GLARE_BACKGROUND =
  'linear-gradient(180deg, rgba(255,255,255,0.14) 0%, rgba(255,255,255,0.04) 40%, rgba(255,255,255,0) 58%)';
export const GLARE_MASK = 'linear-gradient(180deg, #000 0%, rgba(0,0,0,0.5) 42%, transparent 62%)';

/** Unknown style names (a record from a newer program) fall back to the default look. */
export function barLook(style: BarStyle): BarLook {
  return BAR_STYLES[style] ?? BAR_STYLES.glass;
}
