import { PLATFORM, PLATFORM_WORDS, words } from './platformWords';

describe('platform words', () => {
  it('keep the Windows texts and give Linux its own for every word', () => {
    const keys = Object.keys(PLATFORM_WORDS.windows) as (keyof typeof words)[];
    expect(Object.keys(PLATFORM_WORDS.linux).sort()).toEqual([...keys].sort());
    for (const key of keys) {
      expect(PLATFORM_WORDS.linux[key]).not.toMatch(/Windows|\bWin\b/);
      expect(PLATFORM_WORDS.linux[key]).not.toBe(PLATFORM_WORDS.windows[key]);
    }
    expect(PLATFORM_WORDS.windows.startWithSystem).toBe('Mit Windows starten');
    expect(PLATFORM_WORDS.linux.startWithSystem).toBe('Beim Anmelden starten');
    expect(PLATFORM_WORDS.linux.superKey).toBe('Super');
  });

  it('are those of the system the pages were built for', () => {
    expect(words).toBe(PLATFORM_WORDS[PLATFORM]);
  });
});
