import { X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { captureHotkey, validateHotkey } from '../../../lib/bridge/commands';
import { cn } from '../../../lib/cn';
import type { HotkeyCheck } from '../../../lib/types';
import { KeyCombo } from '../../components/KeyCombo';
import { captureKeyDown, captureKeyUp, modifierOfCode, type Modifier } from './hotkeyCapture';

const HOOK_NOT_PAUSED: HotkeyCheck = {
  valid: false,
  normalized: null,
  error: 'Der Tastaturhook liess sich nicht anhalten.',
  warning: null,
};

const releaseHook = () => void captureHotkey(false).catch(() => {});

// One capture at a time holds the paused hook. A capture started in another
// field takes it over: the earlier one stops without switching the hook back
// on in the middle of the new capture.
type Capture = { stopQuietly: () => void };
let holder: Capture | null = null;

export function HotkeyCapture({
  value,
  onCommit,
  onClear,
}: {
  value: string | null;
  onCommit: (combo: string) => void;
  onClear?: () => void;
}) {
  const [capturing, setCapturing] = useState(false);
  const [shown, setShown] = useState<string | null>(null);
  const [validation, setValidation] = useState<HotkeyCheck | null>(null);
  const [held, setHeld] = useState<string | null>(null);
  const heldRef = useRef<string | null>(null);
  const commit = useRef(onCommit);
  commit.current = onCommit;

  const stopQuietly = () => {
    setCapturing(false);
    setHeld(null);
    heldRef.current = null;
  };
  const self = useRef<Capture>({ stopQuietly });
  self.current.stopQuietly = stopQuietly;
  const release = () => {
    if (holder !== self.current) return;
    holder = null;
    releaseHook();
  };

  // The keyboard hook never stays paused because of a control that is gone.
  useEffect(() => release, []); // eslint-disable-line react-hooks/exhaustive-deps

  const end = () => {
    stopQuietly();
    release();
  };

  const finish = (combo: string) => {
    end();
    setShown(combo);
    validateHotkey(combo).then(
      (answer) => {
        setValidation(answer);
        if (answer.valid && answer.normalized) commit.current(answer.normalized);
      },
      () => setValidation(null),
    );
  };
  const finishRef = useRef(finish);
  finishRef.current = finish;
  const endRef = useRef(end);
  endRef.current = end;

  useEffect(() => {
    if (!capturing) return;
    const down = new Set<Modifier>();
    const onKeyDown = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopImmediatePropagation();
      const modifier = modifierOfCode(event.code);
      const step = captureKeyDown(heldRef.current, event, down);
      if (modifier) down.add(modifier);
      if (step.kind === 'cancel') {
        setShown(null);
        setValidation(null);
        endRef.current();
      } else if (step.kind === 'hold') {
        heldRef.current = step.held;
        setHeld(step.held);
      } else if (step.kind === 'finish') {
        finishRef.current(step.combo);
      }
    };
    const onKeyUp = (event: KeyboardEvent) => {
      event.preventDefault();
      const step = captureKeyUp(heldRef.current);
      const modifier = modifierOfCode(event.code);
      if (modifier) down.delete(modifier);
      if (step.kind === 'finish') finishRef.current(step.combo);
    };
    window.addEventListener('keydown', onKeyDown, true);
    window.addEventListener('keyup', onKeyUp, true);
    return () => {
      window.removeEventListener('keydown', onKeyDown, true);
      window.removeEventListener('keyup', onKeyUp, true);
    };
  }, [capturing]);

  const start = () => {
    setShown(null);
    setValidation(null);
    setHeld(null);
    heldRef.current = null;
    if (holder && holder !== self.current) holder.stopQuietly();
    holder = self.current;
    captureHotkey(true).then(
      () => setCapturing(true),
      () => {
        if (holder === self.current) holder = null;
        setValidation(HOOK_NOT_PAUSED);
      },
    );
  };

  const displayed = shown ?? value;
  const problem = validation && !validation.valid ? validation.error : null;
  const line = problem ?? validation?.warning ?? (capturing ? 'Esc bricht ab' : 'Klicken, dann die Kombination drücken');
  const lineAlwaysVisible = Boolean(problem || validation?.warning || capturing);

  return (
    <div className="group flex flex-col items-end gap-1">
      <div className="flex items-center gap-1.5">
        <button
          type="button"
          aria-label={capturing ? 'Aufnahme beenden' : 'Tastenkombination ändern'}
          onClick={() => (capturing ? end() : start())}
          className={cn(
            'flex h-[34px] min-w-[10rem] items-center justify-center rounded-[9px] border px-3 text-[13px]',
            capturing ? 'border-sky-400/50 bg-sky-400/8' : 'border-white/12 bg-black/20 hover:border-white/25',
          )}
        >
          {capturing ? (
            held ? <KeyCombo combo={held} /> : <span className="text-zinc-400">Tasten drücken …</span>
          ) : displayed ? (
            <KeyCombo combo={displayed} />
          ) : (
            <span className="text-zinc-500">Nicht belegt</span>
          )}
        </button>
        {onClear && value && !capturing && (
          <button
            type="button"
            aria-label="Kombination entfernen"
            title="Kombination entfernen"
            onClick={onClear}
            className="grid h-6 w-6 place-items-center rounded-md text-zinc-500 hover:bg-white/8 hover:text-zinc-200"
          >
            <X size={13} aria-hidden />
          </button>
        )}
      </div>
      <span
        className={cn(
          'text-[11.5px]',
          problem ? 'text-amber-400/90' : 'text-zinc-500',
          !lineAlwaysVisible && 'invisible group-focus-within:visible group-hover:visible',
        )}
      >
        {line}
      </span>
    </div>
  );
}
