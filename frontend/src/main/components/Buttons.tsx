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

function BaseButton({
  label,
  icon,
  busy,
  disabled,
  onClick,
  ariaLabel,
  title,
  className,
  iconSize,
}: ButtonProps & { className: string; iconSize: number }) {
  return (
    <button
      type="button"
      onClick={onClick}
      disabled={busy || disabled}
      aria-label={ariaLabel}
      title={title}
      className={cn('inline-flex shrink-0 items-center font-medium disabled:cursor-not-allowed disabled:opacity-50', className)}
    >
      <ButtonIcon icon={icon} busy={busy} size={iconSize} />
      {label}
    </button>
  );
}

export function ActionButton(props: ButtonProps) {
  return (
    <BaseButton
      {...props}
      iconSize={13}
      className="h-7 gap-1.5 rounded-[7px] border border-white/15 px-2.5 text-[12px] text-zinc-100 hover:bg-white/8"
    />
  );
}

export function SmallButton({ tone = 'default', ...props }: ButtonProps & { tone?: 'default' | 'danger' }) {
  return (
    <BaseButton
      {...props}
      iconSize={12}
      className={cn(
        'h-6 gap-1 rounded-md border px-2 text-[11px]',
        tone === 'danger'
          ? 'border-rose-400/25 bg-rose-400/8 text-rose-300 hover:bg-rose-400/15'
          : 'border-white/12 text-zinc-200 hover:bg-white/8',
      )}
    />
  );
}
