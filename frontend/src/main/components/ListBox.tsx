import { Check, ChevronDown } from 'lucide-react';
import { useEffect, useId, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { cn } from '../../lib/cn';

export interface ListOption {
  value: string;
  label: string;
  hint?: string | null;
  /** Shown before the label, in the list and on the button. */
  icon?: ReactNode;
}

const MAX_LIST_HEIGHT = 280;
const OPTION_HEIGHT = 46;

/** Opens above the button only when the room below is too small and the room above is larger. */
export function opensAbove(roomBelow: number, roomAbove: number, optionCount: number): boolean {
  const listHeight = Math.min(MAX_LIST_HEIGHT, OPTION_HEIGHT * optionCount + 10);
  return roomBelow < listHeight + 16 && roomAbove > roomBelow;
}

/**
 * A button that opens a list of options. The keyboard follows the usual list
 * box: Enter, Space or ArrowDown open; the arrows move with wrap-around; Enter
 * or Space choose; Escape closes.
 */
export function ListBox({
  label,
  value,
  options,
  onChange,
  className,
  hintTone = 'muted',
  button,
}: {
  label: string;
  value: string;
  options: ListOption[];
  onChange: (value: string) => void;
  className?: string;
  hintTone?: 'muted' | 'amber';
  /** What the button shows instead of the chosen option (for a value that is no option). */
  button?: ReactNode;
}) {
  const [open, setOpen] = useState(false);
  const [above, setAbove] = useState(false);
  const [highlight, setHighlight] = useState(0);
  const root = useRef<HTMLDivElement>(null);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const listId = useId();
  const chosen = options.find((o) => o.value === value);

  useEffect(() => {
    if (!open) return;
    const outside = (event: PointerEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('pointerdown', outside);
    return () => document.removeEventListener('pointerdown', outside);
  }, [open]);

  const openList = () => {
    const rect = buttonRef.current?.getBoundingClientRect();
    if (rect) setAbove(opensAbove(window.innerHeight - rect.bottom, rect.top, options.length));
    setHighlight(Math.max(0, options.findIndex((o) => o.value === value)));
    setOpen(true);
  };

  const choose = (option: ListOption | undefined) => {
    setOpen(false);
    if (option && option.value !== value) onChange(option.value);
  };

  const onKeyDown = (event: KeyboardEvent) => {
    const key = event.key;
    if (key === 'Escape') {
      if (open) event.preventDefault();
      setOpen(false);
      return;
    }
    if (!open) {
      if (key === 'Enter' || key === ' ' || key === 'ArrowDown') {
        event.preventDefault();
        openList();
      }
      return;
    }
    if (key === 'ArrowDown' || key === 'ArrowUp') {
      event.preventDefault();
      const step = key === 'ArrowDown' ? 1 : -1;
      setHighlight((h) => (h + step + options.length) % options.length);
    } else if (key === 'Enter' || key === ' ') {
      event.preventDefault();
      choose(options[highlight]);
    }
  };

  return (
    <div ref={root} className={cn('relative', className)} onKeyDown={onKeyDown}>
      <button
        ref={buttonRef}
        type="button"
        aria-label={label}
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-controls={open ? listId : undefined}
        onClick={() => (open ? setOpen(false) : openList())}
        className="flex h-[34px] w-full items-center gap-2 rounded-[9px] border border-white/12 bg-black/20 px-2.5 text-left text-[13px] text-zinc-100 hover:border-white/20"
      >
        {button ?? (
          <>
            {chosen?.icon}
            <span className={cn('min-w-0 flex-1 truncate', !chosen && 'text-zinc-500')}>{chosen?.label ?? 'Bitte wählen'}</span>
          </>
        )}
        <ChevronDown size={14} className="ml-auto shrink-0 text-zinc-500" aria-hidden />
      </button>
      {open && (
        <ul
          id={listId}
          role="listbox"
          aria-label={label}
          className={cn(
            'karte karte-deckend absolute right-0 z-30 max-h-[280px] min-w-full overflow-y-auto p-1',
            above ? 'bottom-full mb-1' : 'top-full mt-1',
          )}
        >
          {options.map((option, index) => (
            <li
              key={option.value}
              role="option"
              aria-selected={option.value === value}
              onPointerEnter={() => setHighlight(index)}
              onClick={() => choose(option)}
              className={cn(
                'flex cursor-pointer items-center gap-2 rounded-[8px] px-2.5 py-1.5',
                index === highlight && 'bg-white/8',
              )}
            >
              {option.icon}
              <span className="min-w-0 flex-1">
                <span className="block truncate text-[13px] text-zinc-100">{option.label}</span>
                {option.hint && (
                  <span className={cn('block text-[11px]', hintTone === 'amber' ? 'text-amber-400/90' : 'text-zinc-500')}>
                    {option.hint}
                  </span>
                )}
              </span>
              {option.value === value && <Check size={14} className="shrink-0 text-zinc-200" aria-hidden />}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
