import type { ReactNode } from 'react';
import { cn } from '../../lib/cn';

export function LabelValueRow({
  label,
  value,
  muted,
  className,
}: {
  label: ReactNode;
  value: ReactNode;
  muted?: boolean;
  className?: string;
}) {
  return (
    <div className={cn('flex items-center justify-between gap-4 py-1.5 text-[13px]', muted && 'opacity-55', className)}>
      <span className="shrink-0 text-zinc-400">{label}</span>
      <span className="min-w-0 truncate font-medium text-zinc-100">{value}</span>
    </div>
  );
}
