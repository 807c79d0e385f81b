import { X } from 'lucide-react';
import type { ModelProgress } from '../../lib/types';
import { ProgressBar } from '../components/ProgressBar';
import { progressBytesText, progressFraction, progressPhaseText } from './modelLogic';

export function InlineProgress({
  progress,
  onCancel,
  cancelLabel,
  tooltip,
}: {
  progress: ModelProgress;
  onCancel: () => void;
  cancelLabel: string;
  /** Instead of the phase and the bytes. */
  tooltip?: string;
}) {
  const fraction = progressFraction(progress);
  return (
    <div className="flex items-center gap-2.5">
      <span
        className="w-9 text-right text-[12px] tabular-nums text-zinc-300"
        title={tooltip ?? `${progressPhaseText(progress)} · ${progressBytesText(progress)}`}
      >
        {Math.round(fraction * 100)}%
      </span>
      <ProgressBar fraction={fraction} verifying={progress.phase === 'verifying'} className="w-[90px]" />
      <button
        type="button"
        aria-label={cancelLabel}
        title={cancelLabel}
        onClick={onCancel}
        className="grid h-[30px] w-[30px] place-items-center rounded-[7px] border border-white/12 text-zinc-400 hover:text-zinc-100"
      >
        <X size={14} aria-hidden />
      </button>
    </div>
  );
}
