// The arithmetic behind the voice bar's level display, kept apart from the DOM.

const ATTACK = 0.5;
const RELEASE = 0.2;
export const REST_LENGTH = 4;

export interface Halo {
  scale: number;
  opacity: number;
}

export const HALO_AT_REST: Halo = { scale: 1, opacity: 0.7 };

/** The longest a bar of the waveform gets: the full level in the middle. */
export function longestBar(waveHeight: number): number {
  return Math.max(4, waveHeight - 6);
}

/** Length of bar `index` of `count` for a history value: tallest in the middle, shortest at the ends. */
export function barLength(value: number, index: number, count: number, waveHeight: number): number {
  const position = count > 1 ? index / (count - 1) : 0.5;
  const window = 0.55 + 0.45 * Math.sin(Math.PI * position);
  return 3 + value * window * (longestBar(waveHeight) - 3);
}

/** Smooths level samples and keeps the scrolling history, one value per bar, oldest first. */
export class LevelWave {
  smoothed = 0;
  history: number[];
  private samples = 0;

  constructor(readonly barCount: number) {
    this.history = new Array(barCount).fill(0);
  }

  /** Takes one sample; tells whether the waveform moved (only every second sample moves it). */
  push(sample: number): boolean {
    const level = Math.min(1, Math.max(0, Number.isFinite(sample) ? sample : 0));
    const k = level > this.smoothed ? ATTACK : RELEASE;
    this.smoothed += (level - this.smoothed) * k;
    this.samples += 1;
    if (this.samples % 2 !== 0) return false;
    this.history.shift();
    this.history.push(this.smoothed);
    return true;
  }

  halo(): Halo {
    return {
      scale: Number((1 + 0.35 * this.smoothed).toFixed(3)),
      opacity: Number((0.7 + 0.3 * this.smoothed).toFixed(2)),
    };
  }

  lengths(waveHeight: number): number[] {
    return this.history.map((value, i) => barLength(value, i, this.barCount, waveHeight));
  }

  clear() {
    this.history.fill(0);
    this.samples = 0;
  }
}

/** The generated level of the previews: a slow swell with some grain. */
export function simulatedLevel(seconds: number, random: number): number {
  const base = 0.5 + 0.5 * Math.sin(5.5 * seconds);
  return Math.min(1, base * (0.55 + 0.45 * random));
}
