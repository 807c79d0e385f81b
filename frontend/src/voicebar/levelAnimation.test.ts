import { describe, expect, it } from 'vitest';
import { barLength, LevelWave, simulatedLevel } from './levelAnimation';

describe('LevelWave', () => {
  it('smooths a fixed sequence and moves the history on every second sample', () => {
    const wave = new LevelWave(18);
    const steps = [1, 1, 0.5, 0.5].map((sample) => ({ moved: wave.push(sample), smoothed: wave.smoothed }));
    expect(steps.map((s) => s.moved)).toEqual([false, true, false, true]);
    expect(steps.map((s) => s.smoothed)).toEqual([0.5, 0.75, expect.closeTo(0.7), expect.closeTo(0.66)]);
    expect(wave.history.slice(-3)).toEqual([0, 0.75, expect.closeTo(0.66)]);
    expect(wave.halo()).toEqual({ scale: 1.231, opacity: 0.9 });

    const lengths = wave.lengths(34);
    expect(lengths.slice(0, 16)).toEqual(new Array(16).fill(3));
    expect(lengths[16]).toBeCloseTo(3 + 0.75 * (0.55 + 0.45 * Math.sin((16 * Math.PI) / 17)) * 25, 6);
    expect(lengths[17]).toBeCloseTo(3 + 0.66 * 0.55 * 25, 6);
  });

  it.each([
    [3, 1],
    [-2, 0],
    [Number.NaN, 0],
  ])('clamps the sample %s to %s', (sample, level) => {
    const wave = new LevelWave(4);
    wave.push(sample);
    wave.push(sample);
    expect(wave.smoothed).toBeCloseTo(level === 1 ? 0.75 : 0);
  });

  it('starts over empty after clearing', () => {
    const wave = new LevelWave(3);
    wave.push(1);
    wave.push(1);
    wave.clear();
    expect(wave.history).toEqual([0, 0, 0]);
    expect(wave.push(1)).toBe(false);
  });
});

describe('barLength', () => {
  it.each([
    ['the first bar', 1, 0, 18, 34, 3 + 0.55 * 25],
    ['a single bar at full window', 1, 0, 1, 34, 28],
    ['silence', 0, 8, 18, 34, 3],
    ['a shallow wave keeps a 4 px extent', 1, 0, 1, 6, 4],
  ])('%s', (_, value, index, count, waveHeight, length) => {
    expect(barLength(value, index, count, waveHeight)).toBeCloseTo(length, 6);
  });
});

describe('simulatedLevel', () => {
  it('spans 0 to 1 over a cycle, the random part scaling the peak, and never leaves that range', () => {
    const levels: number[] = [];
    for (let step = 0; step <= 240; step++) for (const random of [0, 0.5, 1]) levels.push(simulatedLevel(step * 0.01, random));
    expect(Math.min(...levels)).toBeGreaterThanOrEqual(0);
    expect(Math.max(...levels)).toBeLessThanOrEqual(1);
    expect(simulatedLevel(Math.PI / 11, 1)).toBeCloseTo(1, 6);
    expect(simulatedLevel(Math.PI / 11, 0)).toBeCloseTo(0.55, 6);
    expect(simulatedLevel((3 * Math.PI) / 11, 1)).toBeCloseTo(0, 6);
  });
});
