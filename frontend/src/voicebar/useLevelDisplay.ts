import { useEffect, useLayoutEffect, useRef, type RefObject } from 'react';
import { onAudioLevel } from '../lib/bridge/events';
import { isMotionResting, useMotionRest } from '../lib/motionRest';
import { useSubscription } from '../lib/useSubscription';
import { HALO_AT_REST, LevelWave, simulatedLevel } from './levelAnimation';

// The generated level of the previews comes two samples a step, 12.5 steps
// a second: the waveform moves on every second sample, so once a step, a
// little slower than the live one's 15, and the halo's in-between step is
// left out, which the eye does not miss. Every step is a repaint.
export const SIMULATION_STEP_MS = 80;
const SAMPLE_SECONDS = 0.033;

export interface ClippedBars {
  length: number;
  thickness: number;
}

/**
 * How a bar `length` long is cut out of one of `bars`' full size: a clip of
 * its middle with round ends (clamped, as the box clamps them, for bars
 * shorter than they are thick). A clip changes no geometry; inside the page's
 * scrolling area a new size or transform repaints the whole area each step.
 */
export function clippedBar(length: number, bars: ClippedBars, vertical: boolean): string {
  const cut = Math.max(0, (bars.length - length) / 2).toFixed(2);
  const round = `round ${bars.thickness / 2}px`;
  return vertical ? `inset(0 ${cut}px ${round})` : `inset(${cut}px 0 ${round})`;
}

interface LevelDisplay {
  active: boolean;
  simulate: boolean;
  barCount: number;
  waveHeight: number;
  vertical: boolean;
  pulse: boolean;
  restLength: number;
  /** Set: the bars keep this size and the level clips them (a preview's cheap drawing). */
  clippedBars: ClippedBars | null;
  /** A generated preview that shows one still frame of its wave (a small sample beside a moving preview). */
  still: boolean;
  bars: RefObject<(HTMLSpanElement | null)[]>;
  halo: RefObject<HTMLSpanElement | null>;
}

/**
 * Drives the waveform and the halo straight on the DOM: samples arrive about
 * every 33 ms and re-rendering the bar for each would be wasted work.
 */
export function useLevelDisplay({
  active,
  simulate,
  barCount,
  waveHeight,
  vertical,
  pulse,
  restLength,
  clippedBars,
  still,
  bars,
  halo,
}: LevelDisplay) {
  const wave = useRef(new LevelWave(barCount));
  const settings = useRef({ active, simulate, waveHeight, vertical, pulse, clippedBars });
  settings.current = { active, simulate, waveHeight, vertical, pulse, clippedBars };

  if (wave.current.barCount !== barCount) wave.current = new LevelWave(barCount);

  // A clip redraws just the bar; a new length lays the waveform out again first.
  const setLength = (element: HTMLSpanElement | null, length: number) => {
    if (!element) return;
    const { vertical, clippedBars } = settings.current;
    if (clippedBars !== null) {
      element.style.clipPath = clippedBar(length, clippedBars, vertical);
      return;
    }
    element.style.clipPath = '';
    if (vertical) element.style.width = `${length}px`;
    else element.style.height = `${length}px`;
  };

  // A hidden bar draws nothing, so its samples are not worth a style write.
  // The live level is what the microphone hears and keeps moving while the
  // page shows; a generated preview is decoration and rests with the rest.
  const take = (sample: number) => {
    if (!settings.current.active) return;
    if (settings.current.simulate ? isMotionResting() : document.visibilityState === 'hidden') return;
    const moved = wave.current.push(sample);
    if (settings.current.pulse && halo.current) {
      const { scale, opacity } = wave.current.halo();
      // A preview's halo pulses in brightness alone, at its middle size: see clippedBar.
      if (settings.current.clippedBars === null) halo.current.style.transform = `scale(${scale})`;
      halo.current.style.opacity = String(opacity);
    }
    if (moved) {
      wave.current.lengths(settings.current.waveHeight).forEach((length, i) => setLength(bars.current[i], length));
    }
  };
  const takeRef = useRef(take);
  takeRef.current = take;

  // Listening bars follow the history (also right after a render that created them);
  // out of the listening state every bar rests and the halo goes back to its start.
  useLayoutEffect(() => {
    if (active) {
      if (simulate && still && wave.current.history.every((value) => value === 0)) fillStillFrame(wave.current);
      wave.current.lengths(waveHeight).forEach((length, i) => setLength(bars.current[i], length));
      return;
    }
    wave.current.clear();
    bars.current.forEach((bar) => setLength(bar, restLength));
    if (halo.current) {
      halo.current.style.transform = `scale(${HALO_AT_REST.scale})`;
      halo.current.style.opacity = String(HALO_AT_REST.opacity);
    }
  });

  useSubscription(() => onAudioLevel((level) => takeRef.current(level)), undefined, !simulate);

  const resting = useMotionRest();
  useEffect(() => {
    if (!simulate || !active || resting || still) return;
    const started = performance.now();
    return onSimulationStep((now) => {
      const seconds = (now - started) / 1000;
      takeRef.current(simulatedLevel(seconds - SAMPLE_SECONDS, Math.random()));
      takeRef.current(simulatedLevel(seconds, Math.random()));
    });
  }, [simulate, active, resting]);
}

/** A wave's history full of the generated level, always the same frame. */
function fillStillFrame(wave: LevelWave) {
  for (let sample = 0; sample < 2 * wave.barCount; sample++) wave.push(simulatedLevel(sample * SAMPLE_SECONDS, 0.8));
}

// Every simulated bar of a page steps on one clock: each step is one
// repaint of the page, however many previews it shows (without GPU
// compositing every repaint costs real processor time).
const simulationSteps = new Set<(now: number) => void>();
let simulationClock: ReturnType<typeof setInterval> | undefined;

function onSimulationStep(step: (now: number) => void): () => void {
  simulationSteps.add(step);
  simulationClock ??= setInterval(() => {
    const now = performance.now();
    simulationSteps.forEach((each) => each(now));
  }, SIMULATION_STEP_MS);
  return () => {
    simulationSteps.delete(step);
    if (simulationSteps.size > 0) return;
    clearInterval(simulationClock);
    simulationClock = undefined;
  };
}
