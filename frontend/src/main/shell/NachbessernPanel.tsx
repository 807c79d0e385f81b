import { Check, ChevronRight, LoaderCircle, X } from 'lucide-react';
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { useAppStore } from '../../lib/appStore';
import { getLetztesDiktatStand, letztesDiktatVergessen, nachbessern } from '../../lib/bridge/commands';
import { messageOf } from '../../lib/bridge/ipc';
import { copyToClipboard } from '../../lib/clipboard';
import { cn } from '../../lib/cn';
import type { LetztesDiktatStand, NachbessernErgebnis } from '../../lib/types';

type Auftrag = 'Prompt' | 'Korrektur' | 'Befehl';

interface Result {
  reply: NachbessernErgebnis;
  copied: boolean;
}

/** The rework entry exists only while post-processing is on. */
export function NachbessernPanel() {
  const active = useAppStore((s) => s.settings?.mode === 'ai_enhanced' && s.settings.gemini.enabled);
  return active ? <NachbessernEntry /> : null;
}

function NachbessernEntry() {
  const lastTranscript = useAppStore((s) => s.lastTranscript);
  const [stand, setStand] = useState<LetztesDiktatStand | null>(null);
  const [open, setOpen] = useState(false);
  const [laeuft, setLaeuft] = useState<Auftrag | null>(null);
  const [result, setResult] = useState<Result | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [anweisung, setAnweisung] = useState('');
  const request = useRef(0);

  useEffect(() => {
    const mine = ++request.current;
    setOpen(false);
    setResult(null);
    setError(null);
    getLetztesDiktatStand().then(
      (answer) => mine === request.current && setStand(answer),
      () => mine === request.current && setStand(null),
    );
  }, [lastTranscript]);

  if (stand?.vorhanden !== true) return null;

  const run = async (auftrag: Auftrag) => {
    setResult(null);
    setError(null);
    setLaeuft(auftrag);
    try {
      const reply = await nachbessern(auftrag, auftrag === 'Befehl' ? anweisung : null);
      const copied = reply.ergebnis === 'übernommen' && (await copyToClipboard(reply.text));
      setResult({ reply, copied });
    } catch (failure) {
      setError(messageOf(failure));
    } finally {
      setLaeuft(null);
    }
  };

  const forget = () => {
    request.current++;
    setStand(null);
    letztesDiktatVergessen().catch(() => {});
  };

  const busy = laeuft !== null;
  const ziel = stand.ziel;

  return (
    <>
      <button
        type="button"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
        className="flex items-center gap-1 whitespace-nowrap px-2.5 text-left text-[11.5px] font-medium text-zinc-400 hover:text-zinc-200"
      >
        <ChevronRight size={13} aria-hidden className={cn('transition-transform', open && 'rotate-90')} />
        Letztes Diktat nachbessern
      </button>
      {open && (
        <div
          role="dialog"
          aria-label="Letztes Diktat nachbessern"
          className="fixed bottom-4 left-[228px] z-50 w-[460px] max-w-[calc(100vw-244px)] rounded-2xl border border-white/12 bg-[#141416] p-4 shadow-2xl"
        >
          <div className="flex items-start gap-3">
            <div className="min-w-0 flex-1">
              <div className="text-[13.5px] font-medium text-zinc-100">Letztes Diktat nachbessern</div>
              <div className="text-[12px] text-zinc-500">
                Vom Rohtext aus, nicht vom Ergebnis{ziel ? ` — es ging an ${ziel}` : ''}.
              </div>
            </div>
            <button type="button" onClick={forget} className="text-[11.5px] text-zinc-500 hover:text-zinc-200">
              Rohtext vergessen
            </button>
            <button
              type="button"
              aria-label="Schliessen"
              onClick={() => setOpen(false)}
              className="grid h-6 w-6 place-items-center rounded text-zinc-500 hover:bg-white/8 hover:text-zinc-200"
            >
              <X size={14} aria-hidden />
            </button>
          </div>
          <div className="mt-3 flex flex-wrap items-center gap-2">
            <ActionButton running={laeuft === 'Prompt'} disabled={busy} onClick={() => run('Prompt')}>
              Als Auftrag
            </ActionButton>
            <ActionButton running={laeuft === 'Korrektur'} disabled={busy} onClick={() => run('Korrektur')}>
              Als Text
            </ActionButton>
            <form
              className="flex min-w-0 basis-full gap-2"
              onSubmit={(e) => {
                e.preventDefault();
                if (!busy && anweisung.trim()) void run('Befehl');
              }}
            >
              <input
                aria-label="Anweisung"
                placeholder="Anweisung, z. B. auf Englisch übersetzen"
                value={anweisung}
                disabled={busy}
                onChange={(e) => setAnweisung(e.target.value)}
                className="min-w-0 flex-1 rounded-lg border border-white/10 bg-white/5 px-2.5 py-1 text-[12.5px] text-zinc-100 placeholder:text-zinc-600 focus:outline-none"
              />
              <ActionButton type="submit" running={laeuft === 'Befehl'} disabled={busy || !anweisung.trim()}>
                Ausführen
              </ActionButton>
            </form>
          </div>
          {(result || error) && (
            <div className="mt-3 border-t border-white/8 pt-3 text-[12.5px]">
              {error ? <div className="text-amber-400">{error}</div> : result && <ResultView result={result} />}
            </div>
          )}
        </div>
      )}
    </>
  );
}

function ResultView({ result: { reply, copied } }: { result: Result }) {
  const accepted = reply.ergebnis === 'übernommen';
  return (
    <>
      {accepted ? (
        <div className="flex items-center gap-1.5 text-emerald-400">
          <Check size={14} aria-hidden />
          {copied ? `In der Zwischenablage — Strg+V${reply.ziel ? ` in ${reply.ziel}` : ''}` : 'Fertig — von hier kopieren'}
        </div>
      ) : (
        <div className="text-amber-400">
          Nicht übernommen{reply.grund ? `: ${reply.grund}` : ''} — unten steht der Rohtext.
        </div>
      )}
      <div className="mt-2 max-h-64 overflow-y-auto whitespace-pre-wrap text-zinc-200 select-text">{reply.text}</div>
    </>
  );
}

function ActionButton({
  running,
  disabled,
  onClick,
  type = 'button',
  children,
}: {
  running: boolean;
  disabled: boolean;
  onClick?: () => void;
  type?: 'button' | 'submit';
  children: ReactNode;
}) {
  return (
    <button
      type={type}
      disabled={disabled}
      onClick={onClick}
      className="flex items-center gap-1.5 rounded-lg border border-white/10 bg-white/6 px-2.5 py-1 text-[12.5px] font-medium text-zinc-100 hover:bg-white/10 disabled:opacity-55"
    >
      {running && <LoaderCircle size={13} className="animate-spin" aria-hidden />}
      {children}
    </button>
  );
}
