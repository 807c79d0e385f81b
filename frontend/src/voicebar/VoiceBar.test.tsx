import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { emit, fakeBackend, settle } from '../../tests/fake';
import { watchMotionRest } from '../lib/motionRest';
import type { Auftrag, BarStyle, SessionState } from '../lib/types';
import { longestBar } from './levelAnimation';
import { klickzoneOf } from './useKlickzone';
import { clippedBar, SIMULATION_STEP_MS } from './useLevelDisplay';
import { statusWord, VoiceBar, type VoiceBarProps } from './VoiceBar';

const GROUP_BOX = { left: 300.3, top: 10.6, right: 380.2, bottom: 40.1 };
const GROUP_ZONE = { x: 296, y: 6, w: 89, h: 39 };

// jsdom has no layout: the button group gets a fixed on-screen box, everything else none.
beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
    const box = this.dataset.testid === 'bar-buttons' ? GROUP_BOX : { left: 0, top: 0, right: 0, bottom: 0 };
    return { ...box, x: box.left, y: box.top, width: box.right - box.left, height: box.bottom - box.top } as DOMRect;
  });
});
afterEach(() => vi.restoreAllMocks());

/** The length a bar is drawn at: its own, less what a preview's clip cuts off at both ends. */
function drawnLength(bar: HTMLElement, side: 'height' | 'width' = 'height'): number {
  const clip = /^inset\(([\d.]+)px ([\d.]+)(?:px)? round/.exec(bar.style.clipPath);
  const cut = clip ? Number(side === 'height' ? clip[1] : clip[2]) : 0;
  return parseFloat(bar.style[side]) - 2 * cut;
}

function renderBar(props: Partial<VoiceBarProps> & { state: SessionState }) {
  const handlers = { onStop: vi.fn(), onCancel: vi.fn(), onKlickzone: vi.fn() };
  const view = render(<VoiceBar {...handlers} {...props} />);
  const bar = () => screen.getByRole('status');
  const bars = () => [...screen.queryByTestId('wave')?.children ?? []] as HTMLElement[];
  return { ...view, ...handlers, bar, bars };
}

describe('status word', () => {
  it.each<[SessionState, Auftrag, string | null]>([
    ['recording', 'Prompt', 'Auftrag …'],
    ['recording', 'Korrektur', 'Höre zu'],
    ['recording', 'Bearbeiten', 'Höre zu'],
    ['processing', 'Prompt', 'Transkribiere …'],
    ['post_processing', 'Bearbeiten', 'Bearbeite …'],
    ['post_processing', 'Prompt', 'Formuliere …'],
    ['post_processing', 'Korrektur', 'Verfeinere …'],
    ['cancelling', 'Prompt', 'Verworfen'],
    ['inserting', 'Korrektur', 'Füge ein …'],
    ['idle', 'Korrektur', null],
    ['error', 'Prompt', null],
  ])('%s with %s → %s', (state, auftrag, word) => {
    expect(statusWord(state, auftrag)).toBe(word);
    const { bar } = renderBar({ state, auftrag });
    expect(bar()).toHaveAccessibleName(word ?? 'Bereit');
    if (word) expect(bar()).toHaveTextContent(word);
  });
});

describe('buttons and click zone', () => {
  it.each<[BarStyle, number, number, boolean, number]>([
    ['glass', 100, 26, true, 22],
    ['glass', 70, 26, true, 22],
    ['static', 130, 26, true, 22],
    ['minimal', 100, 20, false, 18],
    ['minimal', 70, 20, false, 18],
  ])('style %s at %i %% while recording', (style, scale, fertig, withWord, verwerfen) => {
    const { bar, onKlickzone, onStop, onCancel } = renderBar({ state: 'recording', style, scale });
    expect(bar().style.transform).toBe(scale === 100 ? '' : `scale(${scale / 100})`);
    const finish = screen.getByRole('button', { name: 'Fertig' });
    expect(finish.style.height).toBe(`${fertig}px`);
    expect(finish.textContent).toBe(withWord ? 'Fertig' : '');
    const discard = screen.getByRole('button', { name: 'Aufnahme verwerfen' });
    expect(discard.style.width).toBe(`${verwerfen}px`);
    expect(onKlickzone).toHaveBeenCalledTimes(1);
    expect(onKlickzone).toHaveBeenCalledWith(GROUP_ZONE);
    finish.click();
    discard.click();
    expect(onStop).toHaveBeenCalledOnce();
    expect(onCancel).toHaveBeenCalledOnce();
  });

  it('widens the box by 4 px and rounds outwards to whole pixels', () => {
    expect(klickzoneOf({ left: 10, top: 20, right: 50, bottom: 46 } as DOMRect)).toEqual({ x: 6, y: 16, w: 48, h: 34 });
    expect(klickzoneOf(GROUP_BOX as DOMRect)).toEqual(GROUP_ZONE);
  });

  it.each<[string, Partial<VoiceBarProps> & { state: SessionState }, string[]]>([
    ['kompakt while recording', { state: 'recording', kompakt: true }, ['Aufnahme verwerfen']],
    ['upright while recording', { state: 'recording', vertical: true }, ['Aufnahme verwerfen']],
    ['processing', { state: 'processing' }, ['Abbrechen']],
    ['post-processing', { state: 'post_processing' }, ['Abbrechen']],
    ['inserting', { state: 'inserting' }, []],
    ['cancelling', { state: 'cancelling' }, []],
    ['idle', { state: 'idle' }, []],
    ['a sample', { state: 'recording', probenlaenge: 120 }, []],
  ])('%s shows the buttons %j', (_, props, buttons) => {
    const { onKlickzone, bar } = renderBar(props);
    expect(screen.queryAllByRole('button').map((b) => b.getAttribute('aria-label'))).toEqual(buttons);
    expect(onKlickzone).toHaveBeenLastCalledWith(buttons.length ? GROUP_ZONE : null);
    if (props.kompakt) expect(bar()).not.toHaveTextContent('Höre zu');
  });

  it('reports null once the buttons go away and again when the bar is removed', () => {
    const { onKlickzone, rerender, unmount } = renderBar({ state: 'recording' });
    rerender(<VoiceBar state="recording" onStop={() => {}} onCancel={() => {}} onKlickzone={onKlickzone} />);
    expect(onKlickzone).toHaveBeenCalledTimes(1);
    rerender(<VoiceBar state="inserting" onStop={() => {}} onCancel={() => {}} onKlickzone={onKlickzone} />);
    expect(onKlickzone).toHaveBeenLastCalledWith(null);
    rerender(<VoiceBar state="recording" onStop={() => {}} onCancel={() => {}} onKlickzone={onKlickzone} />);
    unmount();
    expect(onKlickzone.mock.calls.map(([zone]) => zone)).toEqual([GROUP_ZONE, null, GROUP_ZONE, null]);
  });
});

describe('shape and waveform', () => {
  it.each<[string, Partial<VoiceBarProps> & { state: SessionState }, Record<string, string>, number]>([
    ['resting glass', { state: 'idle' }, { width: '42px', height: '52px' }, 0],
    ['listening glass', { state: 'recording' }, { minWidth: '384px', height: '52px' }, 18],
    ['working minimal', { state: 'processing', style: 'minimal' }, { minWidth: '268px', height: '40px' }, 14],
    ['upright glass', { state: 'recording', vertical: true }, { width: '52px' }, 18],
    ['upright minimal at rest', { state: 'idle', vertical: true, style: 'minimal' }, { width: '40px', height: '34px' }, 0],
    ['a sample', { state: 'recording', probenlaenge: 120 }, { width: '120px' }, 9],
    ['a minimal sample', { state: 'processing', probenlaenge: 90, style: 'minimal' }, { width: '90px' }, 7],
  ])('%s', (_, props, size, barCount) => {
    const { bar, bars } = renderBar(props);
    expect(bar()).toHaveStyle(size);
    expect(bars()).toHaveLength(barCount);
  });

  it('lets working bars run, or stand still at a fifth of the wave height without animations', () => {
    const { bars, rerender } = renderBar({ state: 'processing' });
    expect(bars()[3].style.animation).toBe('vn-ablauf 2.6s ease-in-out 135ms infinite');
    expect(bars()[3].style.getPropertyValue('--welle')).toBe('15px');
    rerender(<VoiceBar state="processing" animations={false} />);
    expect(bars()[3].style.animation).toBe('');
    expect(bars()[3]).toHaveStyle({ height: '7px', opacity: '0.6' });
    rerender(<VoiceBar state="cancelling" />);
    expect(bars()[0]).toHaveStyle({ height: '4px', opacity: '0.3' });
  });

  it('draws the bar lengths from the audio_level events', async () => {
    const backend = fakeBackend();
    const { bars } = renderBar({ state: 'recording' });
    await settle();
    for (const level of [1, 1, 0.5, 0.5]) await emit(backend, 'audio_level', level);
    const heights = bars().map((b) => parseFloat(b.style.height));
    expect(heights.slice(0, 16)).toEqual(new Array(16).fill(3));
    expect(heights[16]).toBeCloseTo(3 + 0.75 * (0.55 + 0.45 * Math.sin((16 * Math.PI) / 17)) * 25, 3);
    expect(heights[17]).toBeCloseTo(3 + 0.66 * 0.55 * 25, 3);
    expect(screen.getByTestId('halo')).toHaveStyle({ transform: 'scale(1.231)', opacity: '0.9' });
  });

  it('grows the upright bars sideways and keeps the halo still without animations', async () => {
    const backend = fakeBackend();
    const { bars } = renderBar({ state: 'recording', vertical: true, animations: false });
    await settle();
    for (const level of [1, 1]) await emit(backend, 'audio_level', level);
    expect(parseFloat(bars()[17].style.width)).toBeCloseTo(3 + 0.75 * 0.55 * 25, 3);
    expect(bars()[17].style.height).toBe('5px');
    expect(screen.getByTestId('halo').style.transform).toBe('scale(1.15)');
  });

  // A page showing previews repaints on every level step: a preview step must
  // touch only its bars' and halo's own boxes, never the layout or a shadow.
  it.each([
    ['the live bar', false, false, { length: 'height', clip: /^$/, transition: 'height 160ms ease-out' }],
    ['a lying preview', true, false, { length: 'height', clip: /^inset\([\d.]+px 0 round 2\.5px\)$/, transition: '' }],
    ['an upright preview', true, true, { length: 'width', clip: /^inset\(0 [\d.]+px round 2\.5px\)$/, transition: '' }],
  ] as const)('%s draws its listening bars as its use asks', async (_, simulate, vertical, drawn) => {
    if (simulate) vi.useFakeTimers();
    try {
      const backend = fakeBackend();
      const { bars } = renderBar({ state: 'recording', simulate, vertical });
      if (simulate) act(() => vi.advanceTimersByTime(SIMULATION_STEP_MS));
      else {
        await settle();
        for (const level of [1, 1]) await emit(backend, 'audio_level', level);
      }
      const last = bars()[17];
      const halo = screen.getByTestId('halo');
      const icon = halo.parentElement!;
      // One step, two samples: the waveform moved once, the newest bar grew.
      if (simulate) expect(last.style[drawn.length]).toBe(`${longestBar(34)}px`);
      expect(last.style.clipPath).toMatch(drawn.clip);
      expect([last.style.transform, last.style.borderRadius]).toEqual(['', '9999px']);
      expect(drawnLength(last, drawn.length)).toBeGreaterThan(4);
      expect(last.style.transition).toBe(drawn.transition);
      expect(last.style.boxShadow).toBe(simulate ? '' : '0 1px 3px rgba(0,0,0,0.8)');
      expect(halo.style.transition).toBe(simulate ? '' : 'transform 120ms ease, opacity 120ms ease');
      // The preview's halo brightens with the level but keeps its size.
      expect(halo.style.transform).toMatch(simulate ? /^scale\(1\.15\)$/ : /^scale\(1\.\d+\)$/);
      expect(Number(halo.style.opacity)).toBeGreaterThan(0.7);
      expect(icon.style.filter).toBe(simulate ? '' : 'drop-shadow(0 1px 2px rgba(0,0,0,0.7))');
    } finally {
      vi.useRealTimers();
    }
  });

  it("gives a preview's bars their own length back when it stops listening", () => {
    vi.useFakeTimers();
    try {
      const { bars, rerender } = renderBar({ state: 'recording', simulate: true });
      act(() => vi.advanceTimersByTime(SIMULATION_STEP_MS * 3));
      rerender(<VoiceBar state="processing" simulate />);
      expect(bars()[3].style.clipPath).toBe('');
      expect(bars()[3].style.animation).toBe('vn-ablauf 2.6s ease-in-out 135ms infinite');
      rerender(<VoiceBar state="processing" simulate animations={false} />);
      expect(bars()[3]).toHaveStyle({ height: '7px', clipPath: '' });
    } finally {
      vi.useRealTimers();
    }
  });

  // Clipped, a bar shows its middle `length` long with ends as round as a bar drawn at that length.
  it.each([
    ['full length', 28, false, 'inset(0.00px 0 round 2.5px)'],
    ['half length', 14, false, 'inset(7.00px 0 round 2.5px)'],
    ['shorter than thick', 3, false, 'inset(12.50px 0 round 2.5px)'],
    ['upright, half length', 14, true, 'inset(0 7.00px round 2.5px)'],
    ['longer than the bar', 40, false, 'inset(0.00px 0 round 2.5px)'],
  ])('a preview bar at %s', (_, length, vertical, clip) => {
    expect(clippedBar(length, { length: 28, thickness: 5 }, vertical)).toBe(clip);
  });

  it('drives the preview from the generated level', () => {
    vi.useFakeTimers();
    try {
      const { bars } = renderBar({ state: 'recording', simulate: true });
      act(() => vi.advanceTimersByTime(33 * 10));
      expect(bars().some((b) => drawnLength(b) > 3)).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });

  // Each step is a repaint of the page around the previews: several previews share one.
  it('steps every generated preview of a page on one clock, which stops with the last one', () => {
    vi.useFakeTimers();
    const started = vi.spyOn(window, 'setInterval');
    const stopped = vi.spyOn(window, 'clearInterval');
    try {
      const previews = [1, 2, 3].map(() => render(<VoiceBar state="recording" simulate onStop={vi.fn()} onCancel={vi.fn()} />));
      act(() => vi.advanceTimersByTime(33 * 10));
      expect(started).toHaveBeenCalledTimes(1);
      const moved = screen.getAllByTestId('wave').map((wave) => [...wave.children].some((b) => drawnLength(b as HTMLElement) > 3));
      expect(moved).toEqual([true, true, true]);
      previews.slice(0, 2).forEach((preview) => preview.unmount());
      expect(stopped).not.toHaveBeenCalled();
      previews[2].unmount();
      expect(stopped).toHaveBeenCalledTimes(1);
    } finally {
      vi.useRealTimers();
    }
  });

  it('shows a small sample one still frame of a wave, without a clock', () => {
    vi.useFakeTimers();
    const started = vi.spyOn(window, 'setInterval');
    try {
      const { bars } = renderBar({ state: 'recording', simulate: true, probenlaenge: 176 });
      const frame = bars().map((b) => drawnLength(b));
      expect(Math.max(...frame)).toBeGreaterThan(10);
      act(() => vi.advanceTimersByTime(SIMULATION_STEP_MS * 10));
      expect(bars().map((b) => drawnLength(b))).toEqual(frame);
      expect(started).not.toHaveBeenCalled();
    } finally {
      vi.useRealTimers();
    }
  });

  it('in a window nobody looks at, the live level still moves while the generated preview holds', async () => {
    vi.spyOn(document, 'hasFocus').mockReturnValue(false);
    const end = watchMotionRest({ followUser: true });
    try {
      const backend = fakeBackend();
      const live = renderBar({ state: 'recording' });
      await settle();
      for (const level of [1, 1]) await emit(backend, 'audio_level', level);
      expect(live.bars().some((b) => parseFloat(b.style.height) > 4)).toBe(true);
      live.unmount();

      vi.useFakeTimers();
      const preview = renderBar({ state: 'recording', simulate: true });
      act(() => vi.advanceTimersByTime(33 * 10));
      expect(preview.bars().every((b) => drawnLength(b) <= 4)).toBe(true);
    } finally {
      end();
      vi.useRealTimers();
    }
  });

  it('holds the preview still while the page rests, and a hidden bar ignores the live level', async () => {
    let visibility: DocumentVisibilityState = 'visible';
    vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
    const hide = (state: DocumentVisibilityState) => {
      visibility = state;
      act(() => document.dispatchEvent(new Event('visibilitychange')));
    };
    const end = watchMotionRest({ followUser: false });
    try {
      const backend = fakeBackend();
      const live = renderBar({ state: 'recording' });
      await settle();
      hide('hidden');
      for (const level of [1, 1]) await emit(backend, 'audio_level', level);
      expect(live.bars().every((b) => parseFloat(b.style.height) <= 4)).toBe(true);
      live.unmount();

      vi.useFakeTimers();
      const preview = renderBar({ state: 'recording', simulate: true });
      act(() => vi.advanceTimersByTime(33 * 10));
      expect(preview.bars().every((b) => drawnLength(b) <= 4)).toBe(true);
      hide('visible');
      act(() => vi.advanceTimersByTime(33 * 10));
      expect(preview.bars().some((b) => drawnLength(b) > 4)).toBe(true);
    } finally {
      end();
      vi.useRealTimers();
    }
  });
});
