export type IdleOption = 'aus' | '5' | '15' | '60';

const MINUTES = [5, 15, 60] as const;

/** The option nearest to the stored minutes; the earlier one wins a tie. */
export function idleOption(minutes: number | null): IdleOption {
  if (minutes === null) return 'aus';
  let best: number = MINUTES[0];
  for (const option of MINUTES) if (Math.abs(option - minutes) < Math.abs(best - minutes)) best = option;
  return String(best) as IdleOption;
}

export const idleMinutes = (option: IdleOption): number | null => (option === 'aus' ? null : Number(option));
