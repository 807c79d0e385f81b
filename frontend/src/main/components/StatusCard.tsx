import { Check, Trash2 } from 'lucide-react';
import type { ReactNode } from 'react';

/** One card row for a thing on the disk: symbol, name, state, notes, actions and delete. */
export function StatusCard({
  symbol,
  name,
  zustand,
  erfuellt,
  description,
  meta,
  hint,
  actions,
  onDelete,
  deleteLabel,
  locked,
}: {
  symbol: ReactNode;
  name: ReactNode;
  zustand: ReactNode;
  erfuellt?: boolean;
  description?: ReactNode;
  meta?: ReactNode;
  hint?: ReactNode;
  actions?: ReactNode;
  onDelete?: () => void;
  deleteLabel?: string;
  locked?: boolean;
}) {
  return (
    <div className="karte flex items-start gap-3.5 px-4 py-3.5">
      <div className="grid h-[38px] w-[38px] shrink-0 place-items-center rounded-[10px] bg-white/6 text-zinc-200">
        {symbol}
      </div>
      <div className="min-w-0 flex-1">
        <div className="flex flex-wrap items-baseline gap-x-2">
          <span className="text-[14px] font-semibold text-zinc-100">{name}</span>
          <span className="inline-flex items-center gap-1 text-[12px] text-zinc-400">
            {erfuellt && <Check size={12} strokeWidth={2.6} className="text-[#30d158]" aria-hidden />}
            {zustand}
          </span>
        </div>
        {description && <div className="mt-0.5 text-[12.5px] text-zinc-400">{description}</div>}
        {meta && <div className="mt-0.5 text-[12px] text-zinc-500">{meta}</div>}
        {hint && <div className="mt-1 text-[12px] text-amber-400/90">{hint}</div>}
      </div>
      <div className="flex shrink-0 items-center gap-2 self-center">
        {actions}
        {onDelete && (
          <button
            type="button"
            aria-label={deleteLabel}
            title={deleteLabel}
            onClick={onDelete}
            disabled={locked}
            className="grid h-[30px] w-[30px] place-items-center rounded-[7px] border border-white/12 text-zinc-400 hover:border-rose-400/40 hover:text-rose-400 disabled:cursor-not-allowed disabled:opacity-50"
          >
            <Trash2 size={14} aria-hidden />
          </button>
        )}
      </div>
    </div>
  );
}
