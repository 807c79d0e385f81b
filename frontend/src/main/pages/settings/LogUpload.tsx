import { Check, Copy, Send, Undo2 } from 'lucide-react';
import { useEffect, useId, useRef, useState } from 'react';
import { appStore, useAppStore } from '../../../lib/appStore';
import {
  getCudaStatus,
  getHardware,
  getNachbearbeitungVerlauf,
  protokollSenden,
  protokollZuruecknehmen,
} from '../../../lib/bridge/commands';
import { IpcError, messageOf } from '../../../lib/bridge/ipc';
import { copyToClipboard } from '../../../lib/clipboard';
import type { ProtokollBeleg, VerlaufEintrag } from '../../../lib/types';
import { ActionButton, SmallButton } from '../../components/Buttons';
import { buildDiagnosticReport } from '../diagnostics/report';

interface UploadFailure {
  message: string;
  hint: string | null;
  kind: string | null;
}

/** These refusals are final: sending the same bundle again cannot succeed. */
export const FINAL_REFUSALS = ['protokoll_zu_gross', 'protokoll_abgewiesen'];

export function longGermanDate(text: string): string {
  const plain = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  const date = plain ? new Date(Number(plain[1]), Number(plain[2]) - 1, Number(plain[3])) : new Date(text);
  if (Number.isNaN(date.getTime())) return text;
  return date.toLocaleDateString('de-DE', { day: 'numeric', month: 'long', year: 'numeric' });
}

async function reportText(): Promise<string> {
  const [hardware, cuda, history] = await Promise.all([
    getHardware().catch(() => null),
    getCudaStatus().catch(() => null),
    getNachbearbeitungVerlauf().catch((): VerlaufEintrag[] => []),
  ]);
  const s = appStore.getState();
  return buildDiagnosticReport({
    appInfo: s.appInfo,
    engine: s.engineStatus,
    hardware,
    sessionState: s.sessionState,
    settings: s.settings,
    metrics: s.lastTranscript?.metrics ?? null,
    entry: s.lastTranscript?.nachbearbeitung ?? null,
    history,
    cuda,
    models: s.models,
    now: new Date(),
  });
}

function LogUploadDialog({ onClose, onSent }: { onClose: () => void; onSent: (receipt: ProtokollBeleg) => void }) {
  const logTranscripts = useAppStore((s) => s.settings?.advanced.logTranscripts ?? false);
  const [note, setNote] = useState('');
  const [sending, setSending] = useState(false);
  const [failure, setFailure] = useState<UploadFailure | null>(null);
  const titleId = useId();
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  const sendingRef = useRef(sending);
  sendingRef.current = sending;

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape' && !sendingRef.current) closeRef.current();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);

  const send = async () => {
    setSending(true);
    setFailure(null);
    try {
      const receipt = await protokollSenden(await reportText(), note.trim() || null);
      onSent(receipt);
    } catch (error) {
      setFailure(
        error instanceof IpcError
          ? { message: error.message, hint: error.hint ?? null, kind: error.kind }
          : { message: messageOf(error), hint: null, kind: null },
      );
    } finally {
      setSending(false);
    }
  };

  const final = failure?.kind ? FINAL_REFUSALS.includes(failure.kind) : false;
  const sendLabel = sending ? 'Wird gesendet …' : failure ? 'Erneut senden' : 'Senden';
  const close = () => !sending && onClose();

  return (
    <div className="fixed inset-0 z-40 grid place-items-center bg-black/60 p-6" onClick={close}>
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        onClick={(e) => e.stopPropagation()}
        className="karte karte-deckend flex w-full max-w-[480px] flex-col gap-3 px-5 py-4"
      >
        <h2 id={titleId} className="text-[16px] font-semibold text-white">
          Protokoll an den Support senden
        </h2>
        <p className="text-[13px] text-zinc-400">
          Mit geht das Ablaufprotokoll der letzten sieben Tage, der Diagnosebericht dieser Seite, die Programmfassung und
          die Eckdaten deines Rechners. Kein Konto, keine Kennung — du bekommst einen Code, den du im Gespräch nennst.
        </p>
        {logTranscripts ? (
          <p className="rounded-[10px] border border-amber-400/30 bg-amber-400/8 px-3 py-2 text-[12.5px] text-amber-200">
            Die ausführliche Aufzeichnung ist eingeschaltet, dein Protokoll enthält also jedes Diktat im Klartext.{' '}
            <strong>Diese Zeilen werden vor dem Senden entfernt</strong> — was ankommt, ist das Protokoll ohne die
            erkannten Texte.
          </p>
        ) : (
          <p className="rounded-[10px] bg-white/5 px-3 py-2 text-[12.5px] text-zinc-400">
            Im Protokoll stehen Dateipfade und Fensternamen. Erkannter Text steht nicht darin — die ausführliche
            Aufzeichnung ist aus.
          </p>
        )}
        <label className="flex flex-col gap-1 text-[13px] text-zinc-200">
          <span>
            Was ist passiert? <span className="text-zinc-500">(freiwillig)</span>
          </span>
          <textarea
            autoFocus
            rows={3}
            maxLength={2000}
            value={note}
            onChange={(e) => setNote(e.target.value)}
            placeholder="Zum Beispiel: Die Diktattaste reagiert seit heute früh nicht mehr."
            className="resize-none rounded-[10px] border border-white/12 bg-black/25 px-3 py-2 text-[13px] text-zinc-100 placeholder:text-zinc-600 focus:border-white/30 focus:outline-none"
          />
        </label>
        {failure && (
          <div role="alert" className="rounded-[10px] border border-rose-400/30 bg-rose-400/8 px-3 py-2 text-[12.5px]">
            <div className="text-zinc-100">{failure.message}</div>
            {failure.hint && <div className="text-zinc-400">{failure.hint}</div>}
          </div>
        )}
        <div className="flex justify-end gap-2">
          <button
            type="button"
            onClick={close}
            className="h-8 rounded-[8px] px-3 text-[13px] font-medium text-zinc-300 hover:bg-white/8"
          >
            Abbrechen
          </button>
          <ActionButton label={sendLabel} icon={Send} busy={sending} disabled={final} onClick={() => void send()} />
        </div>
      </div>
    </div>
  );
}

function Receipt({ receipt }: { receipt: ProtokollBeleg }) {
  const [copied, setCopied] = useState(false);
  const [withdrawing, setWithdrawing] = useState(false);
  const [withdrawn, setWithdrawn] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), 2000);
    return () => clearTimeout(timer);
  }, [copied]);

  if (withdrawn)
    return <p className="text-[12.5px] text-zinc-300">Das Protokoll wurde zurückgenommen. Es liegt nicht mehr auf dem Server.</p>;

  const withdraw = async () => {
    setWithdrawing(true);
    try {
      await protokollZuruecknehmen(receipt.code);
      setWithdrawn(true);
    } catch {
      // Not shown; the button can be pressed again.
    } finally {
      setWithdrawing(false);
    }
  };

  return (
    <div className="flex flex-col items-end gap-1.5">
      <div className="flex items-center gap-2">
        <span className="select-text font-mono text-[20px] font-semibold tracking-wider text-white">{receipt.code}</span>
        <button
          type="button"
          title="Code kopieren"
          aria-label="Code kopieren"
          onClick={() => void copyToClipboard(receipt.code).then(setCopied)}
          className="grid h-7 w-7 place-items-center rounded-[7px] border border-white/12 text-zinc-400 hover:text-zinc-100"
        >
          {copied ? <Check size={13} className="text-[#30d158]" aria-hidden /> : <Copy size={13} aria-hidden />}
        </button>
      </div>
      <span className="text-[12px] text-zinc-400">
        Nenne diesen Code im Gespräch. Liegt bis zum {longGermanDate(receipt.gueltigBis)}.
      </span>
      <SmallButton label="Doch zurücknehmen" icon={Undo2} disabled={withdrawing} onClick={() => void withdraw()} />
    </div>
  );
}

export function LogUpload() {
  const [open, setOpen] = useState(false);
  const [receipt, setReceipt] = useState<ProtokollBeleg | null>(null);
  if (receipt) return <Receipt receipt={receipt} />;
  return (
    <>
      <ActionButton label="Protokoll senden" icon={Send} onClick={() => setOpen(true)} />
      {open && (
        <LogUploadDialog
          onClose={() => setOpen(false)}
          onSent={(sent) => {
            setReceipt(sent);
            setOpen(false);
          }}
        />
      )}
    </>
  );
}
