import { Download, RefreshCw } from 'lucide-react';
import { useState } from 'react';
import { appStore, useAppStore } from '../../../lib/appStore';
import { checkUpdate, installUpdate } from '../../../lib/bridge/commands';
import { onUpdateProgress } from '../../../lib/bridge/events';
import { toIpcError } from '../../../lib/bridge/ipc';
import { cn } from '../../../lib/cn';
import { formatBytes } from '../../../lib/format';
import type { UpdateProgress } from '../../../lib/types';
import { useSubscription } from '../../../lib/useSubscription';
import { ActionButton } from '../../components/Buttons';
import { Card, CardBody, CardHeader, CardTitle } from '../../components/Card';

type Action = 'none' | 'checking' | 'installing';

export function UpdateCard() {
  const info = useAppStore((s) => s.updateInfo);
  const [action, setAction] = useState<Action>('none');
  const [error, setError] = useState<{ message: string; hint: string | null } | null>(null);
  const [progress, setProgress] = useState<UpdateProgress | null>(null);
  useSubscription(() => onUpdateProgress(setProgress));

  const available = Boolean(info?.available);
  const fail = (failure: unknown) => {
    const { message, hint } = toIpcError(failure);
    setError({ message, hint: hint ?? null });
  };

  const search = async () => {
    setAction('checking');
    setError(null);
    try {
      appStore.setUpdateInfo(await checkUpdate());
    } catch (failure) {
      fail(failure);
      appStore.setUpdateInfo(null);
    }
    setAction('none');
  };

  const install = async () => {
    setAction('installing');
    setError(null);
    try {
      await installUpdate();
    } catch (failure) {
      fail(failure);
      setAction('none');
      setProgress(null);
    }
  };

  const title =
    action === 'checking'
      ? 'Wird gesucht …'
      : action === 'installing'
        ? 'Wird geladen …'
        : available
          ? `Fassung ${info!.version} ist verfügbar`
          : info
            ? 'Zarvo Dedev ist auf dem neuesten Stand'
            : 'Nach Aktualisierungen suchen';
  const second =
    available && info?.date
      ? `Veröffentlicht am ${info.date}`
      : action === 'installing'
        ? 'Danach startet Zarvo Dedev neu'
        : 'Es wird nur geprüft, wenn du es hier auslöst';
  const total = progress?.totalBytes ?? 0;

  return (
    <Card>
      <CardHeader>
        <CardTitle>Aktualisierung</CardTitle>
        {info && <span className="text-[12px] text-zinc-500">Fassung {info.currentVersion}</span>}
      </CardHeader>
      <CardBody className="flex flex-col gap-3">
        <div className="flex items-center justify-between gap-4">
          <div>
            <div className="text-[14px] font-medium text-zinc-100">{title}</div>
            <div className="text-[12.5px] text-zinc-400">{second}</div>
          </div>
          {available && action !== 'installing' ? (
            <ActionButton label="Installieren" icon={Download} disabled={action !== 'none'} onClick={() => void install()} />
          ) : (
            <ActionButton label="Suchen" icon={RefreshCw} busy={action === 'checking'} disabled={action !== 'none'} onClick={() => void search()} />
          )}
        </div>
        {available && info?.notes && action !== 'installing' && (
          <div className="max-h-[120px] overflow-y-auto whitespace-pre-line rounded-[10px] bg-black/20 px-3 py-2 text-[12px] text-zinc-400">
            {info.notes}
          </div>
        )}
        {action === 'installing' && (
          <div>
            <div className="h-1 overflow-hidden rounded-full bg-white/10">
              <div
                className={cn('h-full rounded-full bg-zinc-200', total > 0 ? 'transition-[width] duration-200' : 'animate-pulse')}
                style={{ width: total > 0 ? `${Math.min(1, (progress?.doneBytes ?? 0) / total) * 100}%` : '100%' }}
              />
            </div>
            <div className="mt-1 text-[12px] tabular-nums text-zinc-400">
              {progress ? formatBytes(progress.doneBytes) : '0 MB'}
              {total > 0 && ` / ${formatBytes(total)}`}
            </div>
          </div>
        )}
        {error && (
          <div className="text-[12.5px]">
            <span className="text-amber-400/90">{error.message}</span>
            {error.hint && <span className="ml-1 text-zinc-500">{error.hint}</span>}
          </div>
        )}
      </CardBody>
    </Card>
  );
}
