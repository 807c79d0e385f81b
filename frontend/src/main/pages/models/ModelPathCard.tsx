import { Check, Download, LoaderCircle, RefreshCw, Trash2 } from 'lucide-react';
import type { KeyboardEvent } from 'react';
import { useAppStore } from '../../../lib/appStore';
import {
  cancelModelDownload,
  deleteModel,
  downloadModel,
  getModels,
  loadEngine,
  verifyModel,
} from '../../../lib/bridge/commands';
import { cn } from '../../../lib/cn';
import type { ModelProgress } from '../../../lib/types';
import { useSettingsPatch } from '../../../lib/useSettingsPatch';
import { Card } from '../../components/Card';
import { InlineProgress } from '../../models/InlineProgress';
import { progressBytesText, type ModelChoice, type ModelZeile, type PfadReiter } from '../../models/modelLogic';
import { useModelAction } from '../../models/useModelAction';

// The stored choice: active once its file is ready, until then chosen with
// what it still lacks.
function ChoiceBadge({ zeile }: { zeile: ModelZeile }) {
  if (zeile.state === 'ready') {
    return <span className="rounded border border-emerald-400/50 px-1.5 text-[9.5px] font-semibold tracking-wide text-emerald-300">AKTIV</span>;
  }
  return (
    <span className="rounded border border-amber-400/50 px-1.5 text-[9.5px] font-semibold tracking-wide text-amber-300">
      GEWÄHLT · {(zeile.zustand ?? 'Nicht heruntergeladen').toUpperCase()}
    </span>
  );
}

function ModelChoiceRow({
  zeile,
  progress,
  busy,
  locked,
  onChoose,
  onButton,
  onDelete,
}: {
  zeile: ModelZeile;
  progress: ModelProgress | null;
  busy: boolean;
  locked: boolean;
  onChoose: () => void;
  onButton: () => void;
  onDelete: () => void;
}) {
  const choose = () => !locked && onChoose();
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.target !== event.currentTarget) return;
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      choose();
    }
  };
  return (
    <div
      role="radio"
      aria-checked={zeile.aktiv}
      aria-disabled={locked || undefined}
      tabIndex={locked ? -1 : 0}
      onClick={choose}
      onKeyDown={onKeyDown}
      className={cn(
        'flex items-center gap-3 px-4 py-3',
        locked ? 'cursor-default' : 'cursor-pointer hover:bg-white/4',
        zeile.aktiv && 'bg-white/6',
      )}
    >
      <span aria-hidden className={cn('grid h-4 w-4 shrink-0 place-items-center rounded-full border', zeile.aktiv ? 'border-zinc-200' : 'border-white/25')}>
        {zeile.aktiv && <span className="h-2 w-2 rounded-full bg-zinc-200" />}
      </span>
      <div className="min-w-0 flex-1">
        <div className="flex flex-wrap items-center gap-1.5">
          <span className="text-[13.5px] font-medium text-zinc-100">{zeile.name}</span>
          {zeile.empfohlen && <span className="rounded bg-white/14 px-1.5 text-[9.5px] font-semibold tracking-wide text-zinc-100">EMPFOHLEN</span>}
          {zeile.aktiv && <ChoiceBadge zeile={zeile} />}
        </div>
        <div className="text-[12px] text-zinc-500">{zeile.meta}</div>
        {zeile.hinweis && !progress && <div className="text-[12px] text-zinc-400">{zeile.hinweis}</div>}
        <span className="sr-only">{zeile.langLabel}</span>
      </div>
      <div className="flex shrink-0 items-center gap-2" onClick={(e) => e.stopPropagation()} onKeyDown={(e) => e.stopPropagation()}>
        {progress ? (
          <InlineProgress
            progress={progress}
            tooltip={progressBytesText(progress)}
            cancelLabel="Download abbrechen"
            onCancel={() => void cancelModelDownload().catch(() => {})}
          />
        ) : (
          <>
            {zeile.zustand && (
              <span className="inline-flex items-center gap-1 text-[12px] text-zinc-400">
                {zeile.state === 'ready' && <Check size={12} strokeWidth={2.6} className="text-[#30d158]" aria-hidden />}
                {zeile.zustand}
              </span>
            )}
            {zeile.knopf && (
              <button
                type="button"
                disabled={locked}
                onClick={onButton}
                className="inline-flex h-7 items-center gap-1.5 rounded-[7px] border border-white/15 px-2.5 text-[12px] font-medium text-zinc-100 hover:bg-white/8 disabled:opacity-50"
              >
                {busy ? (
                  <LoaderCircle size={13} className="animate-spin" aria-hidden />
                ) : zeile.aktion === 'pruefen' ? (
                  <RefreshCw size={13} aria-hidden />
                ) : (
                  <Download size={13} aria-hidden />
                )}
                {zeile.knopf}
              </button>
            )}
            {zeile.aufDerPlatte && (
              <button
                type="button"
                disabled={locked}
                aria-label={`${zeile.name} löschen`}
                title={`${zeile.name} löschen`}
                onClick={onDelete}
                className="grid h-7 w-7 place-items-center rounded-[7px] border border-white/12 text-zinc-400 hover:text-rose-400 disabled:opacity-50"
              >
                <Trash2 size={13} aria-hidden />
              </button>
            )}
          </>
        )}
      </div>
    </div>
  );
}

function PathTabs({ reiter, pfad, locked, onChoose }: { reiter: PfadReiter[]; pfad: string; locked: boolean; onChoose: (tab: PfadReiter) => void }) {
  return (
    <div role="radiogroup" aria-label="Rechenpfad" className="inline-flex rounded-[9px] border border-white/10 bg-black/20 p-0.5">
      {reiter.map((tab) => (
        <button
          key={tab.pfad}
          type="button"
          role="radio"
          aria-checked={tab.pfad === pfad}
          aria-disabled={!tab.waehlbar || undefined}
          title={tab.grund ?? undefined}
          onClick={() => tab.waehlbar && !locked && tab.pfad !== pfad && onChoose(tab)}
          className={cn(
            'rounded-[7px] px-2.5 py-1 text-[12px] font-medium',
            tab.pfad === pfad ? 'bg-white/14 text-white' : 'text-zinc-400 hover:text-zinc-200',
            !tab.waehlbar && 'cursor-not-allowed opacity-40',
          )}
        >
          {tab.label}
        </button>
      ))}
    </div>
  );
}

export function ModelPathCard({ choice }: { choice: ModelChoice | null }) {
  const progress = useAppStore((s) => s.modelProgress);
  const engineLoading = useAppStore((s) => s.engineStatus?.loading ?? false);
  const { patch } = useSettingsPatch();
  const { busy, run } = useModelAction<string>({ recoverable: false });
  const locked = busy !== null || engineLoading;

  const use = async (id: string) => {
    if (!choice) return;
    await patch((s) => ({ ...s, whisper: { ...s.whisper, model: id, backend: choice.backend } }));
    await loadEngine();
  };

  const chooseRow = (zeile: ModelZeile) =>
    void run(zeile.modelId, async () => {
      if (zeile.aktion === 'pruefen') {
        await verifyModel(zeile.modelId);
        const models: unknown = await getModels();
        const checked = Array.isArray(models) ? models.find((m) => m?.id === zeile.modelId) : null;
        if (checked?.state === 'ready') await use(zeile.modelId);
        return;
      }
      if (zeile.aktion === 'holen' || zeile.aktion === 'fortsetzen') await downloadModel(zeile.modelId);
      await use(zeile.modelId);
    });

  const chooseTab = (tab: PfadReiter) =>
    void run(`pfad:${tab.pfad}`, async () => {
      await patch((s) => ({ ...s, whisper: { ...s.whisper, backend: tab.pfad === 'cpu' ? 'cpu' : 'auto' } }));
      await loadEngine();
    });

  return (
    <Card>
      <div className="flex flex-wrap items-start justify-between gap-3 px-4 pb-3 pt-3.5">
        <div>
          <h2 className="text-[14px] font-semibold text-zinc-100">Modell und Rechenpfad</h2>
          <p className="text-[12.5px] text-zinc-400">Ein Modell ist aktiv. Wechsel wirkt ab dem nächsten Diktat.</p>
        </div>
        {choice && <PathTabs reiter={choice.reiter} pfad={choice.pfad} locked={locked} onChoose={chooseTab} />}
      </div>
      {!choice ? (
        <p className="px-4 pb-4 text-[13px] text-zinc-400">Der Katalog wird geladen.</p>
      ) : (
        <>
          <div role="radiogroup" aria-label="Modell" className="flex flex-col divide-y divide-white/8 border-y border-white/8">
            {choice.zeilen.map((zeile) => (
              <ModelChoiceRow
                key={zeile.modelId}
                zeile={zeile}
                progress={progress?.modelId === zeile.modelId ? progress : null}
                busy={busy === zeile.modelId}
                locked={locked}
                onChoose={() => chooseRow(zeile)}
                onButton={() =>
                  void run(zeile.modelId, () => (zeile.aktion === 'pruefen' ? verifyModel(zeile.modelId) : downloadModel(zeile.modelId)))
                }
                onDelete={() => void run(zeile.modelId, () => deleteModel(zeile.modelId))}
              />
            ))}
          </div>
          <div className="space-y-1 px-4 py-3 text-[12.5px]">
            {choice.pfadHinweis && <p className="text-amber-400/90">{choice.pfadHinweis}</p>}
            <p className="text-zinc-400">
              <span className="font-medium text-zinc-200">
                Empfohlen{choice.belastbar ? '' : ' (ohne Hardwarebefund)'}: {choice.empfehlungTitel}.
              </span>{' '}
              {choice.grundlage}
            </p>
          </div>
        </>
      )}
    </Card>
  );
}

