import { useEffect, useLayoutEffect, useRef, type RefObject } from 'react';
import { onAudioLevel } from '../lib/bridge/events';
import { isMotionResting, useMotionRest } from '../lib/motionRest';
import { useSubscription } from '../lib/useSubscription';
import { HALO_AT_REST, LevelWave, simulatedLevel } from './levelAnimation';

const SIMULATION_STEP_MS = 33;

interface LevelDisplay {
  active: boolean;
  simulate: boolean;
  barCount: number;
  waveHeight: number;
  vertical: boolean;
  pulse: boolean;
  restLength: number;
  bars: RefObject<(HTMLSpanElement | null)[]>;
  halo: RefObject<HTMLSpanElement | null>;
}

/**
 * Drives the waveform and the halo straight on the DOM: samples arrive about
 * every 33 ms and re-rendering the bar for each would be wasted work.
 */
export function useLevelDisplay({ active, simulate, barCount, waveHeight, vertical, pulse, restLength, bars, halo }: LevelDisplay) {
  const wave = useRef(new LevelWave(barCount));
  const settings = useRef({ active, simulate, waveHeight, vertical, pulse });
  settings.current = { active, simulate, waveHeight, vertical, pulse };

  if (wave.current.barCount !== barCount) wave.current = new LevelWave(barCount);

  const setLength = (element: HTMLSpanElement | null, length: number) => {
    if (!element) return;
    if (settings.current.vertical) element.style.width = `${length}px`;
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
      halo.current.style.transform = `scale(${scale})`;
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
    if (!simulate || !active || resting) return;
    const started = performance.now();
    return onSimulationStep((now) => takeRef.current(simulatedLevel((now - started) / 1000, Math.random())));
  }, [simulate, active, resting]);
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
