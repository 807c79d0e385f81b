import { AlertCircle, Check, Download, Trash2, X } from 'lucide-react';
import { appStore, useAppStore } from '../../lib/appStore';
import {
  cancelModelDownload,
  deleteModel,
  downloadModel,
  loadEngine,
  saveSettings,
  verifyModel,
} from '../../lib/bridge/commands';
import { cn } from '../../lib/cn';
import { formatBytes } from '../../lib/format';
import type { ModelInfo, ModelProgress } from '../../lib/types';
import { SmallButton } from '../components/Buttons';
import { Card, CardBody, CardHeader, CardTitle } from '../components/Card';
import { ProgressBar } from '../components/ProgressBar';
import { EngineStatusLabel } from './EngineStatusLabel';
import { MODEL_STATE_BADGE, progressBytesText, progressFraction, progressPhaseText } from './modelLogic';
import { useModelAction } from './useModelAction';

const BADGE_TONES = {
  neutral: 'border-white/12 text-zinc-400',
  amber: 'border-amber-400/30 text-amber-300',
  emerald: 'border-emerald-400/30 text-emerald-300',
  red: 'border-rose-400/35 text-rose-300',
};

export function ModelStateBadge({ state }: { state: ModelInfo['state'] }) {
  const { text, tone } = MODEL_STATE_BADGE[state];
  return <span className={cn('shrink-0 rounded-full border px-2 py-px text-[10.5px]', BADGE_TONES[tone])}>{text}</span>;
}

export type RowAction = 'download' | 'cancel' | 'check' | 'delete' | 'use';

export function ModelRow({
  model,
  chosen,
  progress,
  busy,
  locked,
  engineLoading,
  onAction,
}: {
  model: ModelInfo;
  chosen: boolean;
  progress: ModelProgress | null;
  /** This row's action runs. */
  busy: boolean;
  /** Some row of the card is busy. */
  locked: boolean;
  engineLoading: boolean;
  onAction: (action: RowAction) => void;
}) {
  const downloadLabel = model.bundled ? 'Übernehmen' : model.state === 'partial' ? 'Fortsetzen' : 'Herunterladen';
  const buttons =
    busy && progress ? (
      <SmallButton label="Abbrechen" icon={X} tone="danger" onClick={() => onAction('cancel')} />
    ) : (
      <>
        {(model.state === 'missing' || model.state === 'partial' || model.state === 'damaged') && (
          <SmallButton label={downloadLabel} icon={Download} busy={busy} disabled={locked} onClick={() => onAction('download')} />
        )}
        {model.state === 'unverified' && (
          <SmallButton label="Prüfen" icon={AlertCircle} busy={busy} disabled={locked} onClick={() => onAction('check')} />
        )}
        {model.state === 'ready' && (
          <SmallButton
            label={chosen ? 'Bereitstellen' : 'Verwenden'}
            icon={Check}
            busy={busy || engineLoading}
            disabled={locked || engineLoading}
            onClick={() => onAction('use')}
          />
        )}
        {model.state !== 'missing' && (
          <SmallButton
            label=""
            icon={Trash2}
            tone="danger"
            ariaLabel={`${model.label} löschen`}
            title={`${model.label} löschen`}
            disabled={locked}
            onClick={() => onAction('delete')}
          />
        )}
      </>
    );

  return (
    <div className={cn('rounded-xl border px-3 py-2.5', chosen ? 'border-sky-400/35 bg-sky-400/6' : 'border-white/10')}>
      <div className="flex items-start justify-between gap-3">
        <div className="min-w-0">
          <div className="flex items-center gap-1.5 text-[13px] font-medium text-zinc-100">
            {model.label}
            {chosen && model.state === 'ready' && <span className="rounded bg-sky-400/15 px-1.5 text-[10px] text-sky-300">aktiv</span>}
          </div>
          <div className="text-[11px] text-zinc-400">{model.note}</div>
        </div>
        <ModelStateBadge state={model.state} />
      </div>
      <div className="mt-2 flex items-center justify-between gap-3">
        <span className="text-[11px] text-zinc-500">
          {formatBytes(model.sizeBytes)} · {model.quantization} · ~{model.approxMemoryMb} MB Speicher
        </span>
        <div className="flex items-center gap-1.5">{buttons}</div>
      </div>
      {progress && (
        <div className="mt-2">
          <ProgressBar fraction={progressFraction(progress)} verifying={progress.phase === 'verifying'} fill="bg-sky-400" />
          <div className="mt-1 flex justify-between text-[10.5px] text-zinc-400">
            <span>{progressPhaseText(progress)}</span>
            <span className="tabular-nums">{progressBytesText(progress)}</span>
          </div>
        </div>
      )}
    </div>
  );
}

export function ModelListCard({ className }: { className?: string }) {
  const models = useAppStore((s) => s.models);
  const chosenId = useAppStore((s) => s.settings?.whisper.model);
  const progress = useAppStore((s) => s.modelProgress);
  const engineLoading = useAppStore((s) => s.engineStatus?.loading ?? false);
  const { busy, run } = useModelAction<string>({ recoverable: false });
  if (models.length === 0) return null;

  const use = async (id: string) => {
    const settings = appStore.getState().settings;
    if (settings && id !== settings.whisper.model) {
      appStore.setSettings(await saveSettings({ ...settings, whisper: { ...settings.whisper, model: id } }));
    }
    await loadEngine();
  };

  const act = (model: ModelInfo, action: RowAction) => {
    if (action === 'cancel') {
      void cancelModelDownload().catch(() => {});
      return;
    }
    const chosen = model.id === chosenId;
    const actions: Record<Exclude<RowAction, 'cancel'>, () => Promise<unknown>> = {
      download: async () => {
        await downloadModel(model.id);
        if (chosen) await loadEngine();
      },
      check: () => verifyModel(model.id),
      delete: () => deleteModel(model.id),
      use: () => use(model.id),
    };
    void run(model.id, actions[action]);
  };

  return (
    <Card className={className}>
      <CardHeader>
        <CardTitle>Modelle</CardTitle>
        <EngineStatusLabel />
      </CardHeader>
      <CardBody className="flex flex-col gap-2">
        {models.map((model) => (
          <ModelRow
            key={model.id}
            model={model}
            chosen={model.id === chosenId}
            progress={progress?.modelId === model.id ? progress : null}
            busy={busy === model.id}
            locked={busy !== null}
            engineLoading={engineLoading}
            onAction={(action) => act(model, action)}
          />
        ))}
      </CardBody>
    </Card>
  );
}
