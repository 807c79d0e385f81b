import { Cloud, HardDrive, Send } from 'lucide-react';
import { useEffect, useId, useRef } from 'react';

/** Asked once, before recognised text first goes to a service outside this computer. */
export function ConsentDialog({
  providerName,
  onCancel,
  onAccept,
}: {
  providerName: string;
  onCancel: () => void;
  onAccept: () => void;
}) {
  const titleId = useId();
  const accept = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    accept.current?.focus();
    const onKey = (event: KeyboardEvent) => event.key === 'Escape' && onCancel();
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onCancel]);

  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/55 backdrop-blur-[2px]"
      onClick={(event) => event.target === event.currentTarget && onCancel()}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        className="karte karte-deckend animate-einblenden w-full max-w-[460px] p-6"
      >
        <div className="mb-4 flex h-10 w-10 items-center justify-center rounded-[10px] bg-white/8">
          <Cloud size={20} aria-hidden />
        </div>
        <h2 id={titleId} className="text-[17px] font-semibold text-white">
          Der erkannte Text geht an {providerName}
        </h2>
        <p className="mt-2 text-[13px] text-zinc-300">
          Eingeschaltet schickt Zarvo Dedev den erkannten Text an {providerName} und fügt dessen Antwort ein.
        </p>
        <div className="mt-4 space-y-3">
          <ConsentRow icon={<Send size={15} aria-hidden />} word="Geht hinaus">
            Der von Whisper erkannte Text, und sonst nichts: keine Datei, kein Name, kein Konto.
          </ConsentRow>
          <ConsentRow icon={<HardDrive size={15} aria-hidden />} word="Bleibt hier">
            Audio bleibt auf dem Gerät. Eine Aufnahme wird unter keinen Umständen gesendet, auch nicht zur Fehlersuche.
          </ConsentRow>
        </div>
        <p className="mt-4 text-[12.5px] text-zinc-400">
          Alles Übrige läuft weiter ohne Netz: Erkennung, Einfügen, Zählwerte. Was Zarvo Dedev behält und wo es liegt,
          steht unter „Einstellungen › Datenschutz".
        </p>
        <div className="mt-5 flex items-center justify-between gap-3">
          <span className="text-[12px] text-zinc-500">Diese Frage kommt nur einmal.</span>
          <div className="flex shrink-0 gap-2 whitespace-nowrap">
            <button
              type="button"
              onClick={onCancel}
              className="rounded-[8px] border border-white/12 px-3 py-1.5 text-[13px] text-zinc-200 hover:bg-white/8"
            >
              Abbrechen
            </button>
            <button
              ref={accept}
              type="button"
              onClick={onAccept}
              className="rounded-[8px] bg-zinc-100 px-3 py-1.5 text-[13px] font-medium text-zinc-900 hover:bg-white"
            >
              Verstanden, einschalten
            </button>
          </div>
        </div>
      </div>
    </div>
  );
}

function ConsentRow({ icon, word, children }: { icon: React.ReactNode; word: string; children: React.ReactNode }) {
  return (
    <div className="flex gap-3">
      <span className="mt-0.5 text-zinc-300">{icon}</span>
      <div>
        <div className="text-[10.5px] font-medium uppercase tracking-[0.09em] text-zinc-400">{word}</div>
        <div className="text-[13px] text-zinc-200">{children}</div>
      </div>
    </div>
  );
}
