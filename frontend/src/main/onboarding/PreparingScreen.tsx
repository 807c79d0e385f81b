import logo from '../../assets/logo.png';
import { formatBytes } from '../../lib/format';
import type { ModelProgress } from '../../lib/types';
import { progressFraction } from '../models/modelLogic';
import { GUIDE_BACKGROUND } from './Onboarding';
import { preparingTexts } from './onboardingRules';

export function PreparingScreen({
  progress,
  modelLabel,
  greeting,
  onOpen,
}: {
  progress: ModelProgress | null;
  modelLabel: string | null;
  greeting: string;
  onOpen: () => void;
}) {
  const texts = preparingTexts(progress, modelLabel, greeting);
  const downloading = progress?.phase === 'downloading';
  return (
    <section
      aria-label="Zarvo Dedev wird vorbereitet"
      aria-busy
      className="flex h-full flex-col items-center justify-center gap-6 px-8 text-center"
      style={{ background: GUIDE_BACKGROUND }}
    >
      <img src={logo} alt="" width={72} height={72} className="rounded-[18px]" />
      <div className="max-w-[460px]">
        <h1 className="text-[28px] font-semibold tracking-[-0.02em] text-white">{texts.title}</h1>
        <p className="mt-2 text-[14.5px] text-zinc-400">{texts.text}</p>
      </div>
      {progress && (
        <div className="w-full max-w-[420px]">
          <div className="relative h-1 overflow-hidden rounded-full bg-white/10">
            {downloading ? (
              <div className="h-full rounded-full bg-zinc-200 transition-[width] duration-200" style={{ width: `${progressFraction(progress) * 100}%` }} />
            ) : (
              <div className="animate-wandern absolute inset-y-0 w-1/3 rounded-full bg-amber-400" />
            )}
          </div>
          <div className="mt-1.5 flex justify-between text-[12px] text-zinc-400">
            <span>{texts.label}</span>
            {downloading ? (
              <span className="tabular-nums">
                {formatBytes(progress.doneBytes)} / {formatBytes(progress.totalBytes)}
              </span>
            ) : (
              <span className="text-amber-400/90">Prüfsumme wird gebildet</span>
            )}
          </div>
        </div>
      )}
      <button
        type="button"
        onClick={onOpen}
        className="rounded-[9px] bg-zinc-100 px-4 py-1.5 text-[13px] font-semibold text-zinc-900 hover:bg-white"
      >
        {texts.button}
      </button>
    </section>
  );
}
