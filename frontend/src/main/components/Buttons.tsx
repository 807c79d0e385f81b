import { LoaderCircle, type LucideIcon } from 'lucide-react';
import type { ReactNode } from 'react';
import { cn } from '../../lib/cn';

interface ButtonProps {
  label: ReactNode;
  icon?: LucideIcon;
  busy?: boolean;
  disabled?: boolean;
  onClick?: () => void;
  ariaLabel?: string;
  title?: string;
}

function ButtonIcon({ icon: Icon, busy, size }: { icon?: LucideIcon; busy?: boolean; size: number }) {
  if (busy) return <LoaderCircle size={size} className="animate-spin" aria-hidden />;
  return Icon ? <Icon size={size} strokeWidth={1.9} aria-hidden /> : null;
}

export function ActionButton({ label, icon, busy, disabled, onClick, ariaLabel, title }: ButtonProps) {
  return (
    <button
      type="button"
      onClick={onClick}
      disabled={busy || disabled}
      aria-label={ariaLabel}
      title={title}
      className="inline-flex h-7 shrink-0 items-center gap-1.5 rounded-[7px] border border-white/15 px-2.5 text-[12px] font-medium text-zinc-100 hover:bg-white/8 disabled:cursor-not-allowed disabled:opacity-50"
    >
      <ButtonIcon icon={icon} busy={busy} size={13} />
      {label}
    </button>
  );
}

export function SmallButton({
  label,
  icon,
  busy,
  disabled,
  onClick,
  ariaLabel,
  title,
  tone = 'default',
}: ButtonProps & { tone?: 'default' | 'danger' }) {
  return (
    <button
      type="button"
      onClick={onClick}
      disabled={busy || disabled}
      aria-label={ariaLabel}
      title={title}
      className={cn(
        'inline-flex h-6 shrink-0 items-center gap-1 rounded-md border px-2 text-[11px] font-medium disabled:cursor-not-allowed disabled:opacity-50',
        tone === 'danger'
          ? 'border-rose-400/25 bg-rose-400/8 text-rose-300 hover:bg-rose-400/15'
          : 'border-white/12 text-zinc-200 hover:bg-white/8',
      )}
    >
      <ButtonIcon icon={icon} busy={busy} size={12} />
      {label}
    </button>
  );
}
