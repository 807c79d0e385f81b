import { useEffect } from 'react';
import { appStore, useAppStore } from '../../../lib/appStore';
import type { LimitWindow } from '../../../lib/types';
import { barPercent, planLine, resetLine, usedPercent, windowName } from './providerRules';

const load = (force: boolean) =>
  appStore.loadCodexLimits({ force }).catch(() => console.warn('Kontingent nicht abrufbar'));

export function UsageLimitsBlock() {
  const limits = useAppStore((s) => s.codexLimits);
  useEffect(() => void load(false), []);
  const value = limits.value;
  const status = limits.loading
    ? 'wird abgefragt …'
    : value
      ? planLine(value.planType)
      : limits.attempted
        ? 'Dazu gibt es gerade keine Auskunft — die CLI antwortet nicht oder ist nicht angemeldet.'
        : 'Noch nicht abgefragt.';
  return (
    <div className="py-3">
      <div className="flex items-start justify-between gap-4">
        <div>
          <div className="text-[14px] font-medium">Kontingent</div>
          <div className="text-[12.5px] text-zinc-400">{status}</div>
        </div>
        <button
          type="button"
          aria-label="Kontingent abfragen"
          onClick={() => void load(true)}
          disabled={limits.loading}
          className="text-[12px] text-zinc-300 hover:text-white disabled:opacity-50"
        >
          Abfragen
        </button>
      </div>
      {value?.primary && <WindowBar window={value.primary} />}
      {value?.secondary && <WindowBar window={value.secondary} />}
    </div>
  );
}

function WindowBar({ window }: { window: LimitWindow }) {
  const name = windowName(window.windowDurationMins);
  const reset = resetLine(window.resetsAt, new Date());
  return (
    <div className="mt-2.5">
      <div className="flex justify-between text-[12px] text-zinc-300">
        <span>{name}</span>
        <span className="tabular-nums">{usedPercent(window)} % verbraucht</span>
      </div>
      <div
        role="progressbar"
        aria-label={`${name} verbraucht`}
        aria-valuenow={usedPercent(window)}
        aria-valuemin={0}
        aria-valuemax={100}
        className="mt-1 h-1.5 overflow-hidden rounded-full bg-white/10"
      >
        <div className="h-full rounded-full bg-zinc-200" style={{ width: `${barPercent(window)}%` }} />
      </div>
      {reset && <div className="mt-1 text-[11.5px] text-zinc-500">{reset}</div>}
    </div>
  );
}
