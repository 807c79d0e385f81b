import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { POINTER_LOOK_MS, REST_ATTRIBUTE, isMotionResting, watchMotionRest } from './motionRest';

let visibility: DocumentVisibilityState = 'visible';
let focused = true;

function setVisibility(next: DocumentVisibilityState) {
  visibility = next;
  document.dispatchEvent(new Event('visibilitychange'));
}

// The pointer moving over the page; leaving, the web view keeps it at the edge and says nothing.
const pointerMoves = () => document.body.dispatchEvent(new MouseEvent('pointermove', { bubbles: true }));

const rootAttribute = () => document.documentElement.getAttribute(REST_ATTRIBUTE);

describe('watchMotionRest', () => {
  let end: (() => void) | undefined;

  beforeEach(() => {
    vi.useFakeTimers();
    visibility = 'visible';
    focused = true;
    vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
    vi.spyOn(document, 'hasFocus').mockImplementation(() => focused);
  });
  afterEach(() => {
    end?.();
    end = undefined;
    vi.restoreAllMocks();
    vi.useRealTimers();
  });

  it('rests while the page is hidden and wakes when it shows again', () => {
    end = watchMotionRest({ followUser: false });
    expect(isMotionResting()).toBe(false);
    setVisibility('hidden');
    expect(isMotionResting()).toBe(true);
    expect(rootAttribute()).toBe('an');
    setVisibility('visible');
    expect(isMotionResting()).toBe(false);
    expect(rootAttribute()).toBeNull();
  });

  it('without following the user, neither the focus nor the pointer matter', () => {
    focused = false;
    end = watchMotionRest({ followUser: false });
    window.dispatchEvent(new Event('blur'));
    pointerMoves();
    expect(isMotionResting()).toBe(false);
  });

  it('runs while the window has the focus however long the user is still, or while the pointer moves over it', () => {
    end = watchMotionRest({ followUser: true });
    vi.advanceTimersByTime(10 * 60_000);
    expect(isMotionResting()).toBe(false);
    // Another window takes the focus: the motion holds.
    focused = false;
    window.dispatchEvent(new Event('blur'));
    expect(isMotionResting()).toBe(true);
    // A pointer moving over the window is a look too, for a while after each move.
    pointerMoves();
    expect(isMotionResting()).toBe(false);
    vi.advanceTimersByTime(POINTER_LOOK_MS - 500);
    pointerMoves();
    vi.advanceTimersByTime(POINTER_LOOK_MS - 500);
    expect(isMotionResting()).toBe(false);
    vi.advanceTimersByTime(600);
    expect(isMotionResting()).toBe(true);
    // With the focus back the pointer no longer matters.
    pointerMoves();
    focused = true;
    window.dispatchEvent(new Event('focus'));
    vi.advanceTimersByTime(10 * POINTER_LOOK_MS);
    expect(isMotionResting()).toBe(false);
  });

  it('a hidden or minimised window rests, the focus or the pointer notwithstanding', () => {
    end = watchMotionRest({ followUser: true });
    pointerMoves();
    setVisibility('hidden');
    expect(isMotionResting()).toBe(true);
    setVisibility('visible');
    expect(isMotionResting()).toBe(false);
  });

  it('ending the watch leaves the page awake and deaf to its events', () => {
    const stop = watchMotionRest({ followUser: true });
    setVisibility('hidden');
    stop();
    expect(isMotionResting()).toBe(false);
    expect(rootAttribute()).toBeNull();
    setVisibility('hidden');
    focused = false;
    window.dispatchEvent(new Event('blur'));
    expect(isMotionResting()).toBe(false);
  });
});
