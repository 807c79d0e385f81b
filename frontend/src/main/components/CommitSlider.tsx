import { useEffect, useState } from 'react';
import { cn } from '../../lib/cn';

/** A range input that keeps its own value while dragged and reports only the value it was let go at. */
export function CommitSlider({
  value,
  min,
  max,
  step = 1,
  label,
  format = String,
  onCommit,
  disabled,
}: {
  value: number;
  min: number;
  max: number;
  step?: number;
  label: string;
  format?: (value: number) => string;
  onCommit: (value: number) => void;
  disabled?: boolean;
}) {
  const [draft, setDraft] = useState(value);
  useEffect(() => setDraft(value), [value]);

  const commit = () => {
    if (draft !== value) onCommit(draft);
  };

  return (
    <div className={cn('flex items-center gap-3', disabled && 'cursor-not-allowed opacity-60')}>
      <input
        type="range"
        aria-label={label}
        className="w-[180px]"
        min={min}
        max={max}
        step={step}
        value={draft}
        disabled={disabled}
        onChange={(e) => setDraft(Number(e.target.value))}
        onPointerUp={commit}
        onKeyUp={commit}
        onBlur={commit}
      />
      <span className="min-w-[44px] whitespace-nowrap text-right tabular-nums text-zinc-300">{format(draft)}</span>
    </div>
  );
}
