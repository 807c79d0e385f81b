import { useSyncExternalStore } from 'react';

// Endless decorative motion costs a repaint per frame, and without GPU
// compositing every repaint is real processor time. So it runs only while
// someone can be watching: the page is visible (its window neither hidden nor
// minimised) and, in windows the user works in, the window has the focus or
// the pointer is over it. Otherwise it rests where it stands. The style sheet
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
 * Follows the page's visibility (and, with `followUser`, the window's focus
 * and whether the pointer is over it) until the returned function ends the watch.
 */
export function watchMotionRest({ followUser }: RestWatch): () => void {
  let pointerOver = false;

  const update = () =>
    setResting(document.visibilityState === 'hidden' || (followUser && !pointerOver && !document.hasFocus()));

  // Every move inside the window says the pointer is there; it has left
  // when an element loses it to nothing.
  const onPointerOver = () => {
    if (pointerOver) return;
    pointerOver = true;
    update();
  };
  const onPointerOut = (event: PointerEvent) => {
    if (event.relatedTarget !== null) return;
    pointerOver = false;
    update();
  };

  document.addEventListener('visibilitychange', update);
  if (followUser) {
    window.addEventListener('focus', update);
    window.addEventListener('blur', update);
    document.addEventListener('pointerover', onPointerOver, { passive: true });
    document.addEventListener('pointerout', onPointerOut, { passive: true });
  }
  update();

  return () => {
    document.removeEventListener('visibilitychange', update);
    window.removeEventListener('focus', update);
    window.removeEventListener('blur', update);
    document.removeEventListener('pointerover', onPointerOver);
    document.removeEventListener('pointerout', onPointerOut);
    setResting(false);
  };
}
