import { ChevronDown, ChevronUp } from 'lucide-react';
import type { ReactNode } from 'react';
import { cn } from '../../../lib/cn';
import { Switch } from '../../components/Switch';
import type { CardStatus } from './integrationRules';

const DOT: Record<CardStatus['ton'], string> = { aktiv: 'bg-emerald-400', hinweis: 'bg-amber-400', aus: 'bg-zinc-500' };

export function StatusDot({ status }: { status: CardStatus | null }) {
  if (!status) return <span />;
  return (
    <span title={status.title} className="inline-flex min-w-0 items-center gap-1.5 text-[12px] text-zinc-400">
      <span className={cn('h-1.5 w-1.5 shrink-0 rounded-full', DOT[status.ton])} />
      <span className="truncate">{status.text}</span>
    </span>
  );
}

export function IntegrationCard({
  name,
  description,
  icon,
  builtIn,
  enabled,
  status,
  footnote,
  badge,
  expanded,
  onExpand,
  onSwitch,
  children,
}: {
  name: string;
  description: string;
  icon: ReactNode;
  builtIn: boolean;
  enabled: boolean;
  status: CardStatus | null;
  footnote?: string;
  badge?: ReactNode;
  expanded: boolean;
  onExpand: (open: boolean) => void;
  onSwitch: (on: boolean) => void;
  children: ReactNode;
}) {
  return (
    <div className={cn('karte karte-einflug flex flex-col px-4 py-3.5', expanded && 'col-span-2')}>
      <div className="flex items-start gap-3">
        <span
          className={cn(
            'flex h-9 w-9 shrink-0 items-center justify-center rounded-[9px]',
            enabled ? 'bg-white/14 text-white' : 'bg-white/6 text-zinc-400',
          )}
        >
          {icon}
        </span>
        <div className="min-w-0 flex-1">
          <div className="flex flex-wrap items-center gap-2">
            <span className="text-[14px] font-semibold">{name}</span>
            {builtIn && (
              <span className="rounded-[4px] bg-white/8 px-1.5 py-px text-[9.5px] font-medium uppercase tracking-[0.08em] text-zinc-400">
                Mitgeliefert
              </span>
            )}
            {badge}
          </div>
          <p className={cn('text-[12.5px] text-zinc-400', !expanded && 'line-clamp-2')}>{description}</p>
        </div>
        <Switch label={name} checked={enabled} onChange={onSwitch} />
      </div>
      <div className="mt-3 flex items-center justify-between gap-3">
        <StatusDot status={status} />
        <button
          type="button"
          aria-label={`${name} ${expanded ? 'zuklappen' : 'konfigurieren'}`}
          onClick={() => onExpand(!expanded)}
          className="inline-flex shrink-0 items-center gap-1 text-[12px] text-zinc-300 hover:text-white"
        >
          {expanded ? 'Zuklappen' : 'Konfigurieren'}
          {expanded ? <ChevronUp size={13} aria-hidden /> : <ChevronDown size={13} aria-hidden />}
        </button>
      </div>
      {expanded && (
        <>
          <div className="animate-einblenden mt-3 border-t border-white/8 pt-3">{children}</div>
          {(footnote || enabled) && (
            <div className="mt-3 flex items-center justify-between border-t border-white/8 pt-2.5 text-[11.5px] text-zinc-500">
              <span>{footnote}</span>
              {enabled && (
                <button
                  type="button"
                  aria-label={`${name} ausschalten`}
                  onClick={() => onSwitch(false)}
                  className="text-rose-300 hover:text-rose-200"
                >
                  Ausschalten
                </button>
              )}
            </div>
          )}
        </>
      )}
    </div>
  );
}
