import { useEffect, useState, type InputHTMLAttributes, type KeyboardEvent } from 'react';
import { cn } from '../../lib/cn';

type Shared = {
  value: string;
  /** Called with the typed text when the field loses the focus; the caller decides whether it changed. */
  onCommit: (text: string) => void;
  /** Reports the text as it is typed, for lines that follow the field. */
  onDraft?: (text: string) => void;
  className?: string;
};

type Props = Shared &
  Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange' | 'onBlur' | 'onKeyDown' | 'className'> & {
    rows?: undefined;
  };
type AreaProps = Shared & { rows: number; placeholder?: string; 'aria-label': string; disabled?: boolean };

function useDraft(value: string, onDraft?: (text: string) => void) {
  const [draft, setDraftState] = useState(value);
  const setDraft = (text: string) => {
    setDraftState(text);
    onDraft?.(text);
  };
  // A change of the stored value from elsewhere replaces what is typed.
  useEffect(() => setDraftState(value), [value]);
  return [draft, setDraft] as const;
}

/** A text field that writes when it loses the focus: Enter leaves it, Escape restores the stored value. */
export function CommitField({ value, onCommit, onDraft, className, ...rest }: Props) {
  const [draft, setDraft] = useDraft(value, onDraft);
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') event.currentTarget.blur();
    if (event.key === 'Escape') setDraft(value);
  };
  return (
    <input
      type="text"
      spellCheck={false}
      {...rest}
      value={draft}
      onChange={(e) => setDraft(e.target.value)}
      onBlur={() => onCommit(draft)}
      onKeyDown={onKeyDown}
      className={cn(
        'rounded-[8px] border border-white/12 bg-black/25 px-2.5 py-1.5 text-[13px] text-zinc-100 outline-none placeholder:text-zinc-600 focus:border-white/30 disabled:opacity-50',
        className,
      )}
    />
  );
}

/** The same for several lines: Enter starts a new line, Escape restores. */
export function CommitArea({ value, onCommit, onDraft, className, rows, ...rest }: AreaProps) {
  const [draft, setDraft] = useDraft(value, onDraft);
  return (
    <textarea
      {...rest}
      rows={rows}
      value={draft}
      onChange={(e) => setDraft(e.target.value)}
      onBlur={() => onCommit(draft)}
      onKeyDown={(e) => e.key === 'Escape' && setDraft(value)}
      className={cn(
        'resize-y rounded-[8px] border border-white/12 bg-black/25 px-2.5 py-1.5 text-[13px] text-zinc-100 outline-none placeholder:text-zinc-600 focus:border-white/30',
        className,
      )}
    />
  );
}
