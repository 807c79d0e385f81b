import { useSyncExternalStore } from 'react';

// Endless decorative motion costs a repaint per frame, and without GPU
// compositing every repaint is real processor time. So it runs only while
// someone can be watching: the page is visible (its window neither hidden nor
// minimised) and, in windows the user works in, the window has the focus or
// the pointer moves over it. Otherwise it rests where it stands. The style sheet
// reads the root attribute; script-driven motion reads the hook.

export const REST_ATTRIBUTE = 'data-ruhe';

interface RestWatch {
  /** Also rest while the window has neither the focus nor the pointer. */
  followUser: boolean;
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

/** True while the page's endless decorative motion rests. */
export function useMotionRest(): boolean {
  return useSyncExternalStore(subscribe, isMotionResting);
}

/**
 * How long a pointer that moved over an unfocused window counts as a look.
 * The web view never says the pointer left (leaving, it is kept at the
 * window's edge), so a pointer at rest over the window cannot be told from
 * one gone elsewhere: only moving shows it is there.
 */
export const POINTER_LOOK_MS = 3000;

/**
 * Follows the page's visibility (and, with `followUser`, the window's focus
 * and a pointer moving over it) until the returned function ends the watch.
 */
export function watchMotionRest({ followUser }: RestWatch): () => void {
  let pointerSeenAt = -Infinity;
  let pointerCheck: ReturnType<typeof setTimeout> | undefined;

  const pointerLooks = () => Date.now() - pointerSeenAt < POINTER_LOOK_MS;
  const update = () =>
    setResting(document.visibilityState === 'hidden' || (followUser && !document.hasFocus() && !pointerLooks()));

  // One check at the end of the look, not one per move: moves come by the dozen.
  const checkPointerLater = () => {
    pointerCheck = setTimeout(() => {
      pointerCheck = undefined;
      if (pointerLooks()) checkPointerLater();
      else update();
    }, POINTER_LOOK_MS - (Date.now() - pointerSeenAt));
  };
  const onPointerMove = () => {
    pointerSeenAt = Date.now();
    if (pointerCheck === undefined) checkPointerLater();
    if (resting) update();
  };

  document.addEventListener('visibilitychange', update);
  if (followUser) {
    window.addEventListener('focus', update);
    window.addEventListener('blur', update);
    document.addEventListener('pointermove', onPointerMove, { passive: true });
  }
  update();

  return () => {
    document.removeEventListener('visibilitychange', update);
    window.removeEventListener('focus', update);
    window.removeEventListener('blur', update);
    document.removeEventListener('pointermove', onPointerMove);
    clearTimeout(pointerCheck);
    setResting(false);
  };
}
