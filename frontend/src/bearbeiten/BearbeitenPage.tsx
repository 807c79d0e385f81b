import { ChevronLeft, LoaderCircle, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { bearbeitenAbbrechen, bearbeitenAusfuehren } from '../lib/bridge/commands';
import { onBearbeitenGeoeffnet } from '../lib/bridge/events';
import { messageOf } from '../lib/bridge/ipc';
import { cn } from '../lib/cn';
import type { BearbeitenGeoeffnet } from '../lib/types';
import { useSubscription } from '../lib/useSubscription';
import { ACTIONS, type Action } from './actions';

const countFormat = new Intl.NumberFormat('de-CH');

export function BearbeitenPage() {
  const [geoeffnet, setGeoeffnet] = useState<BearbeitenGeoeffnet | null>(null);
  const [laeuft, setLaeuft] = useState<string | null>(null);
  const [fehler, setFehler] = useState<string | null>(null);
  const [group, setGroup] = useState<Action | null>(null);
  const firstTile = useRef<HTMLButtonElement | null>(null);
  // Read by the window's focus handler and by a second quick click, both outside a render.
  const current = useRef({ geoeffnet, laeuft });
  current.current = { geoeffnet, laeuft };

  useSubscription(() =>
    onBearbeitenGeoeffnet((request) => {
      setGeoeffnet(request);
      setLaeuft(null);
      setFehler(null);
      setGroup(null);
    }),
  );

  useEffect(() => {
    if (geoeffnet) firstTile.current?.focus();
  }, [geoeffnet]);

  const cancel = () => {
    current.current = { geoeffnet: null, laeuft: null };
    setGeoeffnet(null);
    setLaeuft(null);
    setFehler(null);
    setGroup(null);
    bearbeitenAbbrechen().catch(() => {});
  };
  const cancelRef = useRef(cancel);
  cancelRef.current = cancel;

  // Clicking into another program drops the request.
  useEffect(() => {
    const onBlur = () => {
      if (current.current.geoeffnet) cancelRef.current();
    };
    window.addEventListener('blur', onBlur);
    return () => window.removeEventListener('blur', onBlur);
  }, []);

  const run = async (anweisung: string) => {
    if (current.current.laeuft !== null) return;
    current.current = { ...current.current, laeuft: anweisung };
    setLaeuft(anweisung);
    setFehler(null);
    try {
      await bearbeitenAusfuehren(anweisung);
    } catch (failure) {
      setFehler(messageOf(failure));
      setLaeuft(null);
    }
  };

  // The dialog fills the window; listening on the window also catches Escape after the
  // focused tile went away (a group view replaced it).
  const onEscape = (event: globalThis.KeyboardEvent) => {
    if (event.key !== 'Escape' || !current.current.geoeffnet) return;
    event.preventDefault();
    if (group) setGroup(null);
    else cancel();
  };
  const onEscapeRef = useRef(onEscape);
  onEscapeRef.current = onEscape;
  useEffect(() => {
    const onKeyDown = (event: globalThis.KeyboardEvent) => onEscapeRef.current(event);
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);

  if (!geoeffnet) return null;
  const busy = laeuft !== null;

  return (
    <div
      role="dialog"
      aria-label="Bearbeiten"
      className="karte karte-deckend flex h-full flex-col gap-2 p-2.5"
    >
      <div className="flex items-center gap-2">
        {group && (
          <button
            type="button"
            aria-label="Zurück"
            onClick={() => setGroup(null)}
            className="grid h-7 w-7 place-items-center rounded-lg text-zinc-400 hover:bg-white/8 hover:text-zinc-100"
          >
            <ChevronLeft size={16} aria-hidden />
          </button>
        )}
        <div className="min-w-0 flex-1">
          <div className="text-[13px] font-medium text-zinc-100">{group ? group.label : 'Bearbeiten'}</div>
          <div className="truncate text-[11.5px] text-zinc-500">
            {countFormat.format(geoeffnet.zeichen)} Zeichen{geoeffnet.ziel ? ` · ${geoeffnet.ziel}` : ''}
          </div>
        </div>
        <button
          type="button"
          aria-label="Schliessen"
          tabIndex={-1}
          onClick={cancel}
          className="grid h-7 w-7 place-items-center rounded-lg text-zinc-500 hover:bg-white/8 hover:text-zinc-100"
        >
          <X size={15} aria-hidden />
        </button>
      </div>

      {group ? (
        <div className="flex flex-wrap gap-1.5">
          {group.choices!.map((choice) => (
            <button
              key={choice.label}
              type="button"
              disabled={busy}
              onClick={() => run(choice.anweisung)}
              className="flex h-8 items-center gap-1.5 rounded-lg border border-white/12 px-3 text-[12.5px] text-zinc-100 hover:bg-white/8 disabled:opacity-55"
            >
              {laeuft === choice.anweisung && <LoaderCircle size={13} className="animate-spin" aria-hidden />}
              {choice.label}
            </button>
          ))}
        </div>
      ) : (
        <div className="grid flex-1 grid-cols-2 gap-2">
          {ACTIONS.map((action, index) => {
            const Icon = action.icon;
            const running = action.anweisung !== undefined && laeuft === action.anweisung;
            return (
              <button
                key={action.id}
                ref={index === 0 ? firstTile : undefined}
                type="button"
                disabled={busy}
                aria-haspopup={action.choices ? 'true' : undefined}
                onClick={() => (action.choices ? setGroup(action) : run(action.anweisung!))}
                className={cn(
                  'karte karte-klickbar flex flex-col items-center justify-center gap-1.5 text-[12.5px] text-zinc-100',
                  busy && 'opacity-55',
                )}
              >
                {running ? (
                  <LoaderCircle size={18} className="animate-spin" aria-hidden />
                ) : (
                  <Icon size={18} strokeWidth={1.8} aria-hidden />
                )}
                {action.label}
              </button>
            );
          })}
        </div>
      )}

      {fehler && <div className="text-[11.5px] text-amber-400">{fehler}</div>}
    </div>
  );
}
