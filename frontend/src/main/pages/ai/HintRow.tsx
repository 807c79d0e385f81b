import type { ReactNode } from 'react';
import { cn } from '../../../lib/cn';

/** A row of the AI page's cards: title and hint at the left, the control at the right. */
export function HintRow({
  title,
  hint,
  controlClassName,
  children,
}: {
  title: string;
  hint: ReactNode;
  controlClassName?: string;
  children: ReactNode;
}) {
  return (
    <div className="flex items-start justify-between gap-6 py-3">
      <div className="min-w-0">
        <div className="text-[14px] font-medium">{title}</div>
        <div className="text-[12.5px] text-zinc-400">{hint}</div>
      </div>
      <div className={cn('flex shrink-0 flex-col items-end gap-1', controlClassName)}>{children}</div>
    </div>
  );
}
