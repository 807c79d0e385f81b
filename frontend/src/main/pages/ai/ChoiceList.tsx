import { Check, Minus, Plus } from 'lucide-react';
import { useState, type KeyboardEvent } from 'react';
import { cn } from '../../../lib/cn';
import type { ChoiceRow } from './providerRules';

/** Shows the active row; the others open below it on demand. */
export function ChoiceList({
  label,
  expandText,
  rows,
  onChoose,
}: {
  label: string;
  expandText: string;
  rows: ChoiceRow[];
  onChoose: (id: string | null) => void;
}) {
  const [open, setOpen] = useState(false);
  if (rows.length === 0) return null;
  const shown = rows.find((r) => r.aktiv) ?? rows[0];
  const others = rows.filter((r) => r !== shown);
  const single = rows.length < 2;

  const choose = (row: ChoiceRow) => {
    if (row !== shown) setOpen(false);
    onChoose(row.id);
  };

  return (
    <div role={single ? undefined : 'radiogroup'} aria-label={label} className="flex flex-col gap-1.5">
      <Row row={shown} single={single} onChoose={choose} />
      {!single && (
        <button
          type="button"
          onClick={() => setOpen(!open)}
          className="inline-flex items-center gap-1 self-start px-1 text-[12px] text-zinc-400 hover:text-zinc-200"
        >
          {open ? <Minus size={12} aria-hidden /> : <Plus size={12} aria-hidden />}
          {open ? 'Weniger anzeigen' : expandText}
        </button>
      )}
      {open && others.map((row, i) => <Row key={row.id ?? `vorgabe-${i}`} row={row} single={false} onChoose={choose} />)}
    </div>
  );
}

function Row({ row, single, onChoose }: { row: ChoiceRow; single: boolean; onChoose: (row: ChoiceRow) => void }) {
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      onChoose(row);
    }
  };
  return (
    <div
      role={single ? undefined : 'radio'}
      aria-checked={single ? undefined : row.aktiv}
      tabIndex={single ? undefined : 0}
      onClick={single ? undefined : () => onChoose(row)}
      onKeyDown={single ? undefined : onKeyDown}
      className={cn(
        'flex gap-3 rounded-[10px] border px-3 py-2.5',
        row.aktiv ? 'border-white/25 bg-white/6' : 'border-white/8',
        !single && 'cursor-pointer hover:border-white/20',
      )}
    >
      {!single && (
        <span
          aria-hidden
          className={cn(
            'mt-1 h-3.5 w-3.5 shrink-0 rounded-full border',
            row.aktiv ? 'border-[4px] border-zinc-100' : 'border-white/30',
          )}
        />
      )}
      <div className="min-w-0">
        <div className="flex flex-wrap items-baseline gap-2">
          <span className="text-[13.5px] font-semibold text-zinc-100">{row.name}</span>
          {row.zustand && (
            <span className="inline-flex items-center gap-1 text-[11.5px] text-zinc-400">
              {row.erfuellt && <Check size={11} className="text-[#30d158]" aria-hidden />}
              {row.zustand}
            </span>
          )}
        </div>
        {row.meta && <div className="text-[12px] text-zinc-400">{row.meta}</div>}
        {row.hinweis && (
          <div className={cn('text-[12px]', row.erfuellt ? 'text-zinc-500' : 'text-amber-300/90')}>{row.hinweis}</div>
        )}
      </div>
    </div>
  );
}
