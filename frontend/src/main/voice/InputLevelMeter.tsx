import { useRef } from 'react';
import { onMonitorLevel } from '../../lib/bridge/events';
import { cn } from '../../lib/cn';
import { useSubscription } from '../../lib/useSubscription';

const UNLIT = 'rgba(255,255,255,0.12)';

const litSegments = (level: number, count: number) => Math.round(Math.min(1, Math.max(0, level)) * count);

/** The colour of every segment for one level: green, the last five yellow, the last two red. */
export function segmentColours(level: number, count: number): string[] {
  const lit = litSegments(level, count);
  return Array.from({ length: count }, (_, i) => {
    if (i >= lit) return UNLIT;
    if (i > count - 3) return '#ff453a';
    if (i > count - 6) return '#ffd60a';
    return '#30d158';
  });
}

/** The input level of the listen-in monitor; the segments are coloured directly, without a render per event. */
export function InputLevelMeter({ count = 16, className }: { count?: number; className?: string }) {
  const segments = useRef<(HTMLSpanElement | null)[]>([]);
  // Levels come 30 times a second; most leave the lit segments as they were
  // (silence above all), and those need no drawing.
  const shown = useRef(0);
  useSubscription(() =>
    onMonitorLevel((sample) => {
      const level = Number(sample) || 0;
      const lit = litSegments(level, count);
      if (lit === shown.current) return;
      shown.current = lit;
      segmentColours(level, count).forEach((colour, i) => {
        const segment = segments.current[i];
        if (segment) segment.style.background = colour;
      });
    }),
  );
  return (
    <div role="meter" aria-label="Eingangspegel" aria-valuemin={0} aria-valuemax={1} className={cn('flex h-3 items-stretch gap-[3px]', className)}>
      {Array.from({ length: count }, (_, i) => (
        <span
          key={i}
          ref={(element) => {
            segments.current[i] = element;
          }}
          className="min-w-[3px] flex-1 rounded-[2px]"
          style={{ background: UNLIT }}
        />
      ))}
    </div>
  );
}
