import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { emit, fakeBackend, settle } from '../../../tests/fake';
import { InputLevelMeter } from './InputLevelMeter';

const UNLIT = 'rgba(255, 255, 255, 0.12)';

describe('InputLevelMeter', () => {
  // Levels that light as many segments as before are left undrawn: the
  // meter must still follow every change, back to dark included.
  it('lights as many segments as each level asks, through repeats and back to silence', async () => {
    const backend = fakeBackend();
    render(<InputLevelMeter count={16} />);
    await settle();
    const lit = () => [...screen.getByRole('meter').children].filter((s) => (s as HTMLElement).style.background !== UNLIT).length;
    const seen: number[] = [];
    for (const level of [0.5, 0.52, 0, 0, 1, 0.5]) {
      await emit(backend, 'monitor_level', level);
      seen.push(lit());
    }
    expect(seen).toEqual([8, 8, 0, 0, 16, 8]);
  });
});
