import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { IDLE_AFTER_MS, REST_ATTRIBUTE, isMotionResting, watchMotionRest } from './motionRest';

let visibility: DocumentVisibilityState = 'visible';
let focused = true;

function setVisibility(next: DocumentVisibilityState) {
  visibility = next;
  document.dispatchEvent(new Event('visibilitychange'));
}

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

  it('without following the user, neither the focus nor stillness matter', () => {
    focused = false;
    end = watchMotionRest({ followUser: false });
    window.dispatchEvent(new Event('blur'));
    vi.advanceTimersByTime(IDLE_AFTER_MS * 3);
    expect(isMotionResting()).toBe(false);
  });

  it('rests when the window loses the focus and wakes when it gets it back', () => {
    end = watchMotionRest({ followUser: true });
    focused = false;
    window.dispatchEvent(new Event('blur'));
    expect(isMotionResting()).toBe(true);
    focused = true;
    window.dispatchEvent(new Event('focus'));
    expect(isMotionResting()).toBe(false);
  });

  it('rests once the user has been still for the idle time, counted from the last movement', () => {
    end = watchMotionRest({ followUser: true });
    vi.advanceTimersByTime(IDLE_AFTER_MS - 1000);
    window.dispatchEvent(new Event('pointermove'));
    vi.advanceTimersByTime(IDLE_AFTER_MS - 1);
    expect(isMotionResting()).toBe(false);
    vi.advanceTimersByTime(1);
    expect(isMotionResting()).toBe(true);
    // A key press wakes it at once, and the quiet time starts over.
    window.dispatchEvent(new Event('keydown'));
    expect(isMotionResting()).toBe(false);
    vi.advanceTimersByTime(IDLE_AFTER_MS);
    expect(isMotionResting()).toBe(true);
  });

  it('a moving user does not wake a hidden page', () => {
    end = watchMotionRest({ followUser: true });
    setVisibility('hidden');
    window.dispatchEvent(new Event('pointermove'));
    expect(isMotionResting()).toBe(true);
  });

  it('ending the watch leaves the page awake and deaf to its events', () => {
    const stop = watchMotionRest({ followUser: true });
    setVisibility('hidden');
    stop();
    expect(isMotionResting()).toBe(false);
    expect(rootAttribute()).toBeNull();
    setVisibility('hidden');
    vi.advanceTimersByTime(IDLE_AFTER_MS * 2);
    expect(isMotionResting()).toBe(false);
  });
});
