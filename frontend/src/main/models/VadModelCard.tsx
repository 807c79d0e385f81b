import { Download, RefreshCw } from 'lucide-react';
import { useAppStore } from '../../lib/appStore';
import { cancelModelDownload, deleteModel, downloadModel, verifyModel } from '../../lib/bridge/commands';
import { formatBytes } from '../../lib/format';
import type { ModelInfo } from '../../lib/types';
import { ActionButton } from '../components/Buttons';
import { StatusCard } from '../components/StatusCard';
import { InlineProgress } from './InlineProgress';
import { modelAction } from './modelLogic';
import { useModelAction } from './useModelAction';

const VAD_WORDS: Record<Exclude<ModelInfo['state'], 'ready'>, string> = {
  unverified: 'Ungeprüft',
  partial: 'Unvollständig',
  damaged: 'Beschädigt',
  missing: 'Nicht vorhanden',
};

export function vadStateWord(state: ModelInfo['state'], detectionOn: boolean): { word: string; erfuellt: boolean } {
  if (state === 'ready') return detectionOn ? { word: 'In Betrieb', erfuellt: true } : { word: 'Abgeschaltet', erfuellt: false };
  return { word: VAD_WORDS[state], erfuellt: false };
}

export function vadHint(state: ModelInfo['state'], detectionOn: boolean): string | null {
  if (detectionOn && state !== 'ready')
    return 'Die Sprachaktivitätserkennung ist eingeschaltet, aber das Modell fehlt. Diktieren geht weiter, nur ohne Zuschnitt; der automatische Stopp einer umgeschalteten Aufnahme richtet sich dann allein nach dem Pegel.';
  if (!detectionOn && state === 'ready') return 'Das Modell liegt bereit, ist aber unter „Stimme" abgeschaltet.';
  return null;
}

function VadSymbol() {
  return (
    <svg width="18" height="14" viewBox="0 0 18 14" aria-hidden>
      {[6, 12, 9, 14, 7].map((h, i) => (
        <rect key={i} x={i * 4} y={(14 - h) / 2} width="2" height={h} rx="1" fill="#ffffffb3" />
      ))}
    </svg>
  );
}

export function VadModelCard() {
  const model = useAppStore((s) => s.vadModel);
  const detectionOn = useAppStore((s) => s.settings?.audio.vadEnabled ?? false);
  const progress = useAppStore((s) => s.modelProgress);
  const { busy, run } = useModelAction<'laeuft'>({ recoverable: false });
  if (!model) return null;

  const { word, erfuellt } = vadStateWord(model.state, detectionOn);
  const action = modelAction(model, false);
  const ownProgress = progress?.modelId === model.id ? progress : null;
  const locked = busy !== null;

  return (
    <StatusCard
      symbol={<VadSymbol />}
      name={model.label}
      zustand={word}
      erfuellt={erfuellt}
      description={model.note}
      meta={`${formatBytes(model.sizeBytes)} · ${model.quantization} · ~${model.approxMemoryMb} MB Speicher`}
      hint={vadHint(model.state, detectionOn)}
      locked={locked}
      actions={
        ownProgress ? (
          <InlineProgress progress={ownProgress} cancelLabel="Download abbrechen" onCancel={() => void cancelModelDownload().catch(() => {})} />
        ) : (
          action.knopf && (
            <ActionButton
              label={action.knopf}
              icon={action.aktion === 'pruefen' ? RefreshCw : Download}
              busy={locked}
              onClick={() =>
                void run('laeuft', () => (action.aktion === 'pruefen' ? verifyModel(model.id) : downloadModel(model.id)))
              }
            />
          )
        )
      }
      onDelete={model.state === 'missing' ? undefined : () => void run('laeuft', () => deleteModel(model.id))}
      deleteLabel={`${model.label} löschen`}
    />
  );
}
