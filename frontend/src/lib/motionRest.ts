import { useSyncExternalStore } from 'react';

// Endless decorative motion costs a repaint per frame, and without GPU
// compositing that is more than a core for as long as a window shows it. So
// it rests while nobody can be watching: the page is hidden, or (in windows
// the user works in) the window lost the focus or the user has not moved for
// a while. The style sheet reads the root attribute; script-driven motion
// reads the hook.

export const REST_ATTRIBUTE = 'data-ruhe';
export const IDLE_AFTER_MS = 15_000;

const ACTIVITY_EVENTS = ['pointermove', 'pointerdown', 'keydown', 'wheel'] as const;

interface RestWatch {
  /** Also rest when the window has no focus or the user has been still for `idleAfterMs`. */
  followUser: boolean;
  idleAfterMs?: number;
}

let resting = false;
const listeners = new Set<() => void>();

function setResting(next: boolean) {
  if (next === resting) return;
  resting = next;
  if (next) document.documentElement.setAttribute(REST_ATTRIBUTE, 'an');
  else document.documentElement.removeAttribute(REST_ATTRIBUTE);
  listeners.forEach((listener) => listener());
}

function subscribe(listener: () => void) {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function isMotionResting() {
  return resting;
}

/** True while the page's endless motion rests. */
export function useMotionRest(): boolean {
  return useSyncExternalStore(subscribe, isMotionResting);
}

/**
 * Follows the page's visibility (and, with `followUser`, the window's focus
 * and the user's activity) until the returned function ends the watch.
 */
export function watchMotionRest({ followUser, idleAfterMs = IDLE_AFTER_MS }: RestWatch): () => void {
  let lastActivity = performance.now();
  let idle = false;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const update = () =>
    setResting(document.visibilityState === 'hidden' || (followUser && (idle || !document.hasFocus())));

  // One timer at a time: a movement only notes its moment, and the timer,
  // when it fires early, waits for the rest of the quiet time.
  const armIdleTimer = (delay: number) => {
    timer = setTimeout(() => {
      const quiet = performance.now() - lastActivity;
      if (quiet < idleAfterMs) return armIdleTimer(idleAfterMs - quiet);
      timer = undefined;
      idle = true;
      update();
    }, delay);
  };
  const onActivity = () => {
    lastActivity = performance.now();
    if (timer === undefined) armIdleTimer(idleAfterMs);
    if (idle) {
      idle = false;
      update();
    }
  };

  const onFocus = () => {
    onActivity();
    update();
  };

  document.addEventListener('visibilitychange', update);
  if (followUser) {
    window.addEventListener('focus', onFocus);
    window.addEventListener('blur', update);
    ACTIVITY_EVENTS.forEach((name) => window.addEventListener(name, onActivity, { passive: true, capture: true }));
    armIdleTimer(idleAfterMs);
  }
  update();

  return () => {
    clearTimeout(timer);
    document.removeEventListener('visibilitychange', update);
    window.removeEventListener('focus', onFocus);
    window.removeEventListener('blur', update);
    ACTIVITY_EVENTS.forEach((name) => window.removeEventListener(name, onActivity, { capture: true }));
    setResting(false);
  };
}
