import { useEffect, useLayoutEffect, useRef, type RefObject } from 'react';
import type { Rechteck } from '../lib/types';

const MARGIN = 4;

/** The button group's on-screen box, widened by a few pixels so the edge of a button still catches a click. */
export function klickzoneOf(box: DOMRect): Rechteck {
  const x = Math.floor(box.left - MARGIN);
  const y = Math.floor(box.top - MARGIN);
  return { x, y, w: Math.ceil(box.right + MARGIN) - x, h: Math.ceil(box.bottom + MARGIN) - y };
}

/** Reports the clickable rectangle whenever it changes, and null once when the bar goes away. */
export function useKlickzone(
  group: RefObject<HTMLElement | null>,
  pill: RefObject<HTMLElement | null>,
  onKlickzone: ((zone: Rechteck | null) => void) | undefined,
) {
  const last = useRef<string | undefined>(undefined);
  const report = useRef(onKlickzone);
  report.current = onKlickzone;

  const measure = () => {
    if (!report.current) return;
    const zone = group.current ? klickzoneOf(group.current.getBoundingClientRect()) : null;
    const text = JSON.stringify(zone);
    if (text === last.current) return;
    last.current = text;
    report.current(zone);
  };
  const measureRef = useRef(measure);
  measureRef.current = measure;

  useLayoutEffect(() => measureRef.current());

  useEffect(() => {
    const element = pill.current;
    const observer = element && typeof ResizeObserver !== 'undefined' ? new ResizeObserver(() => measureRef.current()) : null;
    if (element) observer?.observe(element);
    return () => {
      observer?.disconnect();
      if (last.current !== undefined && last.current !== 'null') {
        last.current = 'null';
        report.current?.(null);
      }
    };
  }, [pill]);
}
