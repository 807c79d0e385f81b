import { cn } from '../../lib/cn';

export interface SegmentOption<V extends string> {
  value: V;
  label: string;
}

/** A row of buttons forming one radio group. */
export function SegmentedChoice<V extends string>({
  label,
  options,
  value,
  onChange,
  disabled,
}: {
  label: string;
  options: SegmentOption<V>[];
  value: V | null;
  onChange: (value: V) => void;
  disabled?: boolean;
}) {
  return (
    <div
      role="radiogroup"
      aria-label={label}
      aria-disabled={disabled || undefined}
      className={cn('inline-flex rounded-[9px] border border-white/10 bg-black/20 p-0.5', disabled && 'opacity-55')}
    >
      {options.map((option) => {
        const current = option.value === value;
        return (
          <button
            key={option.value}
            type="button"
            role="radio"
            aria-checked={current}
            onClick={() => !disabled && onChange(option.value)}
            className={cn(
              'rounded-[7px] px-2.5 py-1 text-[12px] font-medium transition-colors',
              current ? 'bg-white/14 text-white' : 'text-zinc-400 hover:text-zinc-200',
              disabled && 'cursor-not-allowed',
            )}
          >
            {option.label}
          </button>
        );
      })}
    </div>
  );
}
