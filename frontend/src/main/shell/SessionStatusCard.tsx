import { useAppStore } from '../../lib/appStore';
import { cn } from '../../lib/cn';
import { stateDisplay } from '../../lib/stateDisplay';
import { KeyCombo } from '../components/KeyCombo';

export function SessionStatusCard() {
  const sessionState = useAppStore((s) => s.sessionState);
  const combo = useAppStore((s) => s.settings?.hotkey.dictation);
  const { label } = stateDisplay(sessionState);
  return (
    <div role="status" aria-live="polite" className="karte px-3 py-2.5">
      {/* Keyed by the label so that it fades in anew on every change. */}
      <div
        key={label}
        className={cn(
          'animate-einblenden text-[13px] font-medium',
          sessionState === 'error' ? 'text-rose-400' : 'text-zinc-100',
        )}
      >
        {label}
      </div>
      <div className="mt-1 flex flex-wrap items-center gap-1.5 text-[11px] text-zinc-500">
        {combo ? (
          <>
            <KeyCombo combo={combo} klein />
            <span>zum Sprechen</span>
          </>
        ) : (
          'Tastenkombination unbekannt'
        )}
      </div>
    </div>
  );
}
