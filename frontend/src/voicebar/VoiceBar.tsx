import { useRef, type CSSProperties, type MouseEvent } from 'react';
import type { Auftrag, BarStyle, Rechteck, SessionState } from '../lib/types';
import {
  barLook,
  EDGE_LIGHT_PREVIEW_SHADOW,
  EDGE_LIGHT_SHADOW,
  GLARE_BACKGROUND,
  GLARE_MASK,
  MINIMAL_BACKGROUND,
} from './barStyles';
import { longestBar, REST_LENGTH } from './levelAnimation';
import { useKlickzone } from './useKlickzone';
import { useLevelDisplay } from './useLevelDisplay';

export interface VoiceBarProps {
  state: SessionState;
  auftrag?: Auftrag;
  simulate?: boolean;
  style?: BarStyle;
  scale?: number;
  opacity?: number;
  animations?: boolean;
  vertical?: boolean;
  kompakt?: boolean;
  probenlaenge?: number;
  onStop?: () => void;
  onCancel?: () => void;
  onKlickzone?: (zone: Rechteck | null) => void;
}

const WORKING: SessionState[] = ['processing', 'post_processing', 'inserting'];

export function statusWord(state: SessionState, auftrag: Auftrag): string | null {
  switch (state) {
    case 'recording':
      return auftrag === 'Prompt' ? 'Auftrag …' : 'Höre zu';
    case 'processing':
      return 'Transkribiere …';
    case 'post_processing':
      return auftrag === 'Bearbeiten' ? 'Bearbeite …' : auftrag === 'Prompt' ? 'Formuliere …' : 'Verfeinere …';
    case 'cancelling':
      return 'Verworfen';
    case 'inserting':
      return 'Füge ein …';
    default:
      return null;
  }
}

// Buttons must not take the focus away from the window the text goes to.
const keepFocus = (event: MouseEvent) => event.preventDefault();

const overlay: CSSProperties = { position: 'absolute', inset: 0, borderRadius: 'inherit', pointerEvents: 'none' };

export function VoiceBar({
  state,
  auftrag = 'Korrektur',
  simulate = false,
  style = 'glass',
  scale = 100,
  opacity = 100,
  animations = true,
  vertical = false,
  kompakt = false,
  probenlaenge,
  onStop,
  onCancel,
  onKlickzone,
}: VoiceBarProps) {
  const look = barLook(style);
  const listening = state === 'recording';
  const working = WORKING.includes(state);
  const discarded = state === 'cancelling';
  const resting = !listening && !working && !discarded;
  const sampled = probenlaenge !== undefined;
  const narrow = vertical || kompakt;

  const barCount = sampled ? Math.ceil(look.barCount / 2) : look.barCount;
  const workingStill = working && !animations;
  const restLength = workingStill ? Math.round(look.waveHeight * 0.2) : REST_LENGTH;
  const pulse = listening && animations;
  // A listening preview is decoration on a page people look at for a while:
  // its bars keep one length and are clipped, without a transition or shadow
  // to redraw, and its halo steps in brightness without easing; so each level
  // step repaints only those small boxes. The bar window shows the live level as drawn.
  const clippedBars = simulate && listening ? { length: longestBar(look.waveHeight), thickness: look.barWidth } : null;
  const preview = clippedBars !== null;
  const iconShadow = 'drop-shadow(0 1px 2px rgba(0,0,0,0.7))';

  const bars = useRef<(HTMLSpanElement | null)[]>([]);
  const halo = useRef<HTMLSpanElement | null>(null);
  const pill = useRef<HTMLDivElement | null>(null);
  const group = useRef<HTMLDivElement | null>(null);
  useLevelDisplay({
    active: listening,
    simulate,
    barCount,
    waveHeight: look.waveHeight,
    vertical,
    pulse,
    restLength,
    clippedBars,
    // Each moving preview costs a repaint per step: the small samples beside
    // the large preview hold one frame of their wave.
    still: sampled,
    bars,
    halo,
  });

  const showFertig = listening && !narrow && !sampled && !!onStop;
  const showCancel = (listening || state === 'processing' || state === 'post_processing') && !sampled && !!onCancel;
  useKlickzone(group, pill, onKlickzone);

  const word = statusWord(state, auftrag);
  const length = (() => {
    if (sampled) return { exact: probenlaenge };
    if (resting) return { exact: look.idleWidth };
    if (vertical || narrow) return {};
    return { min: listening ? look.listeningWidth : look.activeWidth };
  })();

  const pillStyle: CSSProperties = {
    position: 'relative',
    isolation: 'isolate',
    display: 'flex',
    flexDirection: vertical ? 'column' : 'row',
    alignItems: 'center',
    justifyContent: resting ? 'center' : undefined,
    gap: look.gap,
    padding: vertical ? '12px 8px' : '8px 12px',
    borderRadius: 9999,
    boxSizing: 'border-box',
    border: look.border,
    // A preview's pill repaints around its bars on every step: its inner lines are drawn sharp.
    boxShadow: simulate ? look.previewShadow : look.shadow,
    background: look.stops ? `linear-gradient(${vertical ? 235 : 145}deg, ${look.stops})` : MINIMAL_BACKGROUND,
    backdropFilter: look.backdrop ?? undefined,
    WebkitBackdropFilter: look.backdrop ?? undefined,
    transition: animations ? 'box-shadow 300ms ease, background 300ms ease' : 'none',
    transform: scale !== 100 ? `scale(${scale / 100})` : undefined,
    opacity: opacity !== 100 ? opacity / 100 : undefined,
    ...(vertical
      ? { width: look.height, height: length.exact, minHeight: length.min }
      : { height: look.height, width: length.exact, minWidth: length.min }),
  };

  const glyphFill = listening ? 'rgba(255,255,255,0.95)' : resting ? 'rgba(255,255,255,0.8)' : 'rgba(255,255,255,0.5)';
  const waveLength = barCount * look.barWidth + (barCount - 1) * look.barGap;

  return (
    <div
      ref={pill}
      role="status"
      aria-live="polite"
      aria-label={resting ? 'Bereit' : (word ?? undefined)}
      data-bar-style={style}
      style={pillStyle}
    >
      {look.edgeLight && (
        <span aria-hidden style={{ ...overlay, boxShadow: simulate ? EDGE_LIGHT_PREVIEW_SHADOW : EDGE_LIGHT_SHADOW }} />
      )}
      {look.glare && (
        <span
          aria-hidden
          style={{ ...overlay, background: GLARE_BACKGROUND, maskImage: GLARE_MASK, WebkitMaskImage: GLARE_MASK }}
        />
      )}
      <span
        aria-hidden
        style={{
          position: 'relative',
          width: look.icon,
          height: look.icon,
          flexShrink: 0,
          borderRadius: 9999,
          display: 'grid',
          placeItems: 'center',
          filter: preview ? undefined : iconShadow,
        }}
      >
        {listening && (
          <span
            ref={halo}
            data-testid="halo"
            style={{
              position: 'absolute',
              inset: 0,
              borderRadius: 9999,
              border: '1px solid rgba(255,255,255,0.35)',
              background: 'rgba(255,255,255,0.08)',
              opacity: 0.7,
              transform: animations && !preview ? undefined : 'scale(1.15)',
              transition: animations && !preview ? 'transform 120ms ease, opacity 120ms ease' : undefined,
              willChange: pulse && preview ? 'opacity' : undefined,
            }}
          />
        )}
        <svg
          width={look.glyph}
          height={look.glyph}
          viewBox="0 0 24 24"
          style={{
            position: 'relative',
            fill: glyphFill,
            transition: animations ? 'fill 300ms' : undefined,
            filter: preview ? iconShadow : undefined,
          }}
        >
          <rect x="9.5" y="2" width="5" height="12" rx="2.5" />
          <path d="M6 11a1 1 0 0 1 2 0 4 4 0 0 0 8 0 1 1 0 0 1 2 0 6 6 0 0 1-5 5.92V20h2.5a1 1 0 0 1 0 2h-7a1 1 0 0 1 0-2H11v-3.08A6 6 0 0 1 6 11z" />
        </svg>
      </span>
      {!resting && (
        <span
          aria-hidden
          data-testid="wave"
          style={{
            display: 'flex',
            flexDirection: vertical ? 'column' : 'row',
            alignItems: 'center',
            justifyContent: 'center',
            gap: look.barGap,
            flexShrink: 0,
            ...(vertical ? { width: look.waveHeight, height: waveLength } : { height: look.waveHeight, width: waveLength }),
          }}
        >
          {Array.from({ length: barCount }, (_, i) => (
            <span
              key={i}
              ref={(element) => {
                bars.current[i] = element;
              }}
              style={{
                display: 'block',
                flexShrink: 0,
                borderRadius: 9999,
                background: 'rgba(255,255,255,0.92)',
                boxShadow: discarded || preview ? undefined : '0 1px 3px rgba(0,0,0,0.8)',
                opacity: discarded ? 0.3 : workingStill ? 0.6 : undefined,
                ...(vertical ? { height: look.barWidth } : { width: look.barWidth }),
                ...(clippedBars ? { [vertical ? 'width' : 'height']: clippedBars.length } : {}),
                ...(working && animations
                  ? ({
                      animation: `${vertical ? 'vn-ablauf-quer' : 'vn-ablauf'} 2.6s ease-in-out ${45 * i}ms infinite`,
                      '--welle': `${Math.round((look.waveHeight - 6) * 0.55)}px`,
                    } as CSSProperties)
                  : {}),
                transition:
                  listening && animations && !preview ? `${vertical ? 'width' : 'height'} 160ms ease-out` : undefined,
              }}
            />
          ))}
        </span>
      )}
      {!narrow && !sampled && word && (
        <span
          style={{
            fontSize: look.fontSize,
            fontWeight: 500,
            whiteSpace: 'nowrap',
            letterSpacing: '-0.01em',
            textShadow: '0 1px 5px rgba(0,0,0,0.85), 0 0 2px rgba(0,0,0,0.75)',
            color: listening ? 'rgba(255,255,255,0.95)' : 'rgba(255,255,255,0.78)',
          }}
        >
          {word}
        </span>
      )}
      {(showFertig || showCancel) && (
        <div
          ref={group}
          data-testid="bar-buttons"
          style={{
            display: 'flex',
            flexDirection: vertical ? 'column' : 'row',
            alignItems: 'center',
            gap: 6,
            cursor: 'pointer',
            marginLeft: vertical ? undefined : 'auto',
          }}
        >
          {showFertig && (
            <button
              type="button"
              className="vn-fertig"
              title="Aufnahme beenden — der Text wird erkannt"
              aria-label="Fertig"
              onMouseDown={keepFocus}
              onClick={onStop}
              style={{
                height: look.fertig,
                fontSize: look.buttonFontSize,
                ...(look.mitWort ? { padding: '0 10px 0 8px', gap: 5 } : { width: look.fertig, padding: 0 }),
              }}
            >
              <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2.6} strokeLinecap="round" strokeLinejoin="round" aria-hidden>
                <path d="M20 6 9 17l-5-5" />
              </svg>
              {look.mitWort && 'Fertig'}
            </button>
          )}
          {showCancel && (
            <button
              type="button"
              className="vn-verwerfen"
              title={listening ? 'Aufnahme verwerfen' : 'Abbrechen'}
              aria-label={listening ? 'Aufnahme verwerfen' : 'Abbrechen'}
              onMouseDown={keepFocus}
              onClick={onCancel}
              style={{ width: look.verwerfen, height: look.verwerfen }}
            >
              <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2.4} strokeLinecap="round" aria-hidden>
                <path d="M18 6 6 18" />
                <path d="m6 6 12 12" />
              </svg>
            </button>
          )}
        </div>
      )}
    </div>
  );
}
