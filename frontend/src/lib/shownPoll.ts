import { useEffect, useRef, useState } from 'react';

/**
 * Calls `tick` every `ms` while the page is shown (its window neither hidden
 * nor minimised) and once at once when it shows again: a figure nobody can
 * see is not worth asking for. The first read on opening is the caller's.
 */
export function useShownPoll(tick: () => void, ms: number) {
  const latest = useRef(tick);
  latest.current = tick;
  useEffect(() => {
    let poll: ReturnType<typeof setInterval> | undefined;
    const start = () => {
      poll = setInterval(() => latest.current(), ms);
    };
    const follow = () => {
      const shown = document.visibilityState !== 'hidden';
      if (shown && poll === undefined) {
        latest.current();
        start();
      } else if (!shown && poll !== undefined) {
        clearInterval(poll);
        poll = undefined;
      }
    };
    if (document.visibilityState !== 'hidden') start();
    document.addEventListener('visibilitychange', follow);
    return () => {
      document.removeEventListener('visibilitychange', follow);
      clearInterval(poll);
    };
  }, [ms]);
}

/** Whether two answers of a poll say the same: then the page keeps the one it has and renders nothing again. */
export function sameRecord<T>(previous: T, next: T): boolean {
  return JSON.stringify(previous) === JSON.stringify(next);
}

/** Whether the page is shown: its window neither hidden nor minimised. */
export function usePageShown(): boolean {
  const [shown, setShown] = useState(() => document.visibilityState !== 'hidden');
  useEffect(() => {
    const follow = () => setShown(document.visibilityState !== 'hidden');
    follow();
    document.addEventListener('visibilitychange', follow);
    return () => document.removeEventListener('visibilitychange', follow);
  }, []);
  return shown;
}
