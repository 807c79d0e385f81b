import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { REST_ATTRIBUTE, isMotionResting, watchMotionRest } from './motionRest';

let visibility: DocumentVisibilityState = 'visible';
let focused = true;

function setVisibility(next: DocumentVisibilityState) {
  visibility = next;
  document.dispatchEvent(new Event('visibilitychange'));
}

// The pointer over an element of the page, moving to another, and out of the window.
const pointerEnters = () => document.body.dispatchEvent(new MouseEvent('pointerover', { bubbles: true }));
const pointerMovesWithin = () =>
  document.body.dispatchEvent(new MouseEvent('pointerout', { bubbles: true, relatedTarget: document.documentElement }));
const pointerLeaves = () => document.body.dispatchEvent(new MouseEvent('pointerout', { bubbles: true, relatedTarget: null }));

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
    pointerLeaves();
    expect(isMotionResting()).toBe(false);
  });

  it('runs while the window has the focus or the pointer, however long the user is still', () => {
    end = watchMotionRest({ followUser: true });
    vi.advanceTimersByTime(10 * 60_000);
    expect(isMotionResting()).toBe(false);
    // Another window takes the focus: the motion holds.
    focused = false;
    window.dispatchEvent(new Event('blur'));
    expect(isMotionResting()).toBe(true);
    // The pointer over the window is a look too, focus or not.
    pointerEnters();
    expect(isMotionResting()).toBe(false);
    pointerEnters();
    pointerMovesWithin();
    expect(isMotionResting()).toBe(false);
    pointerLeaves();
    expect(isMotionResting()).toBe(true);
    focused = true;
    window.dispatchEvent(new Event('focus'));
    expect(isMotionResting()).toBe(false);
  });

  it('a hidden or minimised window rests, the focus or the pointer notwithstanding', () => {
    end = watchMotionRest({ followUser: true });
    pointerEnters();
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
