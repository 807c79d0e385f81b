import { useCallback, useEffect, useRef, useState } from 'react';

export const ARMING_MS = 6000;

/**
 * A two-click confirmation: the first click arms for `ms`, a second click in
 * that time goes through; afterwards it disarms by itself.
 */
export function useArming(ms = ARMING_MS) {
  const [armed, setArmed] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const disarm = useCallback(() => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    setArmed(false);
  }, []);
  useEffect(() => disarm, [disarm]);

  /** True when this click is the confirming one. */
  const click = useCallback(() => {
    if (timer.current) {
      disarm();
      return true;
    }
    setArmed(true);
    timer.current = setTimeout(disarm, ms);
    return false;
  }, [disarm, ms]);

  return { armed, click };
}
