import { Download, LoaderCircle } from 'lucide-react';
import { useAppStore } from '../../lib/appStore';
import { cancelModelDownload } from '../../lib/bridge/commands';
import { formatBytes } from '../../lib/format';
import type { ModelProgress } from '../../lib/types';
import { SmallButton } from '../components/Buttons';
import { Card } from '../components/Card';
import { ProgressBar } from '../components/ProgressBar';
import { ModelListCard } from './ModelListCard';
import { progressFraction } from './modelLogic';

export function SetupProgressCard({ name, progress }: { name: string; progress: ModelProgress }) {
  const verifying = progress.phase === 'verifying';
  const percent = Math.round(progressFraction(progress) * 100);
  return (
    <Card className="w-full max-w-[460px] px-5 py-4">
      <div className="flex items-baseline justify-between gap-3">
        <span className="text-[13.5px] font-medium text-zinc-100">{name}</span>
        <span className="text-[30px] font-semibold tabular-nums text-white">
          {percent}
          <span className="text-[15px] text-zinc-400">%</span>
        </span>
      </div>
      <ProgressBar
        className="mt-2 h-1.5"
        fraction={progressFraction(progress)}
        verifying={verifying}
        label={verifying ? 'Fortschritt der Prüfsumme' : 'Fortschritt des Downloads'}
      />
      <div className="mt-3 flex items-center justify-between text-[12px] text-zinc-400">
        <span className="tabular-nums">
          {formatBytes(progress.doneBytes)} von {formatBytes(progress.totalBytes)}
        </span>
        <SmallButton label="Abbrechen" tone="danger" onClick={() => void cancelModelDownload().catch(() => {})} />
      </div>
    </Card>
  );
}

const TEXTS = {
  verifying: {
    title: 'Das Sprachmodell wird geprüft',
    text: 'Die Prüfsumme stellt sicher, dass die Datei vollständig und unverändert ist. Das dauert nur einen Moment.',
  },
  downloading: {
    title: 'Das Sprachmodell wird geholt',
    text: 'Der Download läuft. Danach erkennt Zarvo Dedev vollständig auf diesem Gerät — es wird nichts an einen Dienst gesendet.',
  },
  loading: {
    title: 'Das Sprachmodell wird bereitgestellt',
    text: 'Die Datei liegt auf der Platte und wandert gerade in den Arbeitsspeicher. Danach ist die Tastenkombination scharf.',
  },
  none: {
    title: 'Noch kein Sprachmodell bereit',
    text: 'Zarvo Dedev erkennt vollständig auf diesem Gerät — dafür muss das Modell einmal heruntergeladen werden. Es wird nichts an einen Dienst gesendet, weder jetzt noch beim Diktieren.',
  },
};

export function ModelSetupPanel() {
  const models = useAppStore((s) => s.models);
  const modelProgress = useAppStore((s) => s.modelProgress);
  const engineLoading = useAppStore((s) => s.engineStatus?.loading ?? false);
  const progressModel = models.find((m) => m.id === modelProgress?.modelId);
  const progress = progressModel ? modelProgress : null;
  const loading = !progress && engineLoading;
  const situation = progress ? progress.phase : loading ? 'loading' : 'none';
  const { title, text } = TEXTS[situation];

  return (
    <section aria-label="Einrichtung" className="flex min-h-full flex-col items-center justify-center gap-5 overflow-y-auto py-6 text-center">
      <div className="grid h-11 w-11 place-items-center rounded-full bg-white/8 text-zinc-200">
        {loading ? <LoaderCircle size={20} className="animate-spin" aria-hidden /> : <Download size={20} aria-hidden />}
      </div>
      <div className="max-w-[460px]">
        <h2 className="text-[20px] font-semibold text-white">{title}</h2>
        <p className="mt-1.5 text-[13.5px] text-zinc-400">{text}</p>
      </div>
      {progress ? (
        <SetupProgressCard name={progressModel?.label ?? 'Sprachmodell'} progress={progress} />
      ) : (
        !loading && <ModelListCard className="w-full max-w-[560px] text-left" />
      )}
    </section>
  );
}
