import type { ReactNode } from 'react';
import { cn } from '../../lib/cn';

export function SettingsGroup({ children }: { children: ReactNode }) {
  return <div className="karte flex flex-col divide-y divide-white/8">{children}</div>;
}

export function SettingsRow({
  title,
  description,
  pending,
  dimmed,
  children,
}: {
  title: ReactNode;
  description?: ReactNode;
  /** A note that a change is waiting; even an empty one dims the row. */
  pending?: ReactNode;
  dimmed?: boolean;
  children?: ReactNode;
}) {
  return (
    <div
      className={cn('flex items-center justify-between gap-6 px-5 py-4', (dimmed || pending !== undefined) && 'opacity-55')}
    >
      <div className="min-w-0">
        <div className="text-[14px] font-medium">{title}</div>
        {description && <div className="text-[12.5px] text-zinc-400">{description}</div>}
        {pending && <div className="mt-1 text-[12px] text-amber-400/85">{pending}</div>}
      </div>
      <div className="flex shrink-0 items-center gap-2">{children}</div>
    </div>
  );
}
