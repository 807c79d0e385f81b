import { cn } from '../../lib/cn';

/** A thin bar filled to a fraction; amber while a checksum is formed. */
export function ProgressBar({
  fraction,
  verifying,
  className,
  fill = 'bg-zinc-200',
  label,
}: {
  fraction: number;
  verifying?: boolean;
  className?: string;
  /** The fill colour while downloading. */
  fill?: string;
  /** Given, the bar is an accessible progress bar with that name. */
  label?: string;
}) {
  const percent = Math.round(Math.min(1, Math.max(0, fraction)) * 100);
  return (
    <div
      className={cn('h-1 overflow-hidden rounded-full bg-white/10', className)}
      {...(label && { role: 'progressbar', 'aria-label': label, 'aria-valuemin': 0, 'aria-valuemax': 100, 'aria-valuenow': percent })}
    >
      <div
        className={cn('h-full rounded-full transition-[width] duration-200', verifying ? 'bg-amber-400' : fill)}
        style={{ width: `${percent}%` }}
      />
    </div>
  );
}
