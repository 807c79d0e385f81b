import { TriangleAlert, X } from 'lucide-react';
import { appStore, useAppStore } from '../../lib/appStore';
import { cn } from '../../lib/cn';

/** The store's error; `triangle` marks it with a warning sign instead of the dot. */
export function ErrorBanner({ triangle }: { triangle?: boolean }) {
  const error = useAppStore((s) => s.error);
  if (!error) return null;
  return (
    <div
      role="alert"
      className={cn(
        'karte animate-einblenden flex items-start gap-2 px-3 py-2.5',
        error.recoverable ? 'karte-hinweis' : 'karte-fehler',
      )}
    >
      {triangle ? (
        <TriangleAlert
          size={14}
          aria-hidden
          className={cn('mt-0.5 shrink-0', error.recoverable ? 'text-amber-400' : 'text-rose-400')}
        />
      ) : (
        <span
          aria-hidden
          className={cn('mt-1.5 h-1.5 w-1.5 shrink-0 rounded-full', error.recoverable ? 'bg-amber-400' : 'bg-rose-400')}
        />
      )}
      <div className="min-w-0 flex-1">
        <div className="text-[12px] font-medium break-words text-zinc-100">{error.message}</div>
        {error.hint && <div className="mt-0.5 text-[11px] text-zinc-400">{error.hint}</div>}
      </div>
      <button
        type="button"
        aria-label="Meldung schliessen"
        onClick={() => appStore.setError(null)}
        className="grid h-5 w-5 shrink-0 place-items-center rounded text-zinc-500 hover:bg-white/8 hover:text-zinc-200"
      >
        <X size={12} aria-hidden />
      </button>
    </div>
  );
}
