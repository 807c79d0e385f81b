import { Download } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { useAppStore } from '../../lib/appStore';
import { cancelCudaInstall, getCudaStatus, installCudaRuntime, removeCudaRuntime } from '../../lib/bridge/commands';
import { formatBytes } from '../../lib/format';
import type { CudaStatus } from '../../lib/types';
import { ActionButton } from '../components/Buttons';
import { StatusCard } from '../components/StatusCard';
import { InlineProgress } from './InlineProgress';
import { CUDA_RUNTIME_ID } from './modelLogic';
import { useModelAction } from './useModelAction';

const RUNTIME_WORDS: Record<CudaStatus['state'], string> = {
  ready: 'Vorhanden',
  partial: 'Unvollständig',
  missing: 'Nicht vorhanden',
};

function GpuSymbol() {
  return (
    <svg width="22" height="18" viewBox="0 0 22 18" fill="none" stroke="currentColor" strokeWidth="1.5" aria-hidden>
      <rect x="2" y="2" width="18" height="12" rx="2" />
      <path d="M6 14v3M16 14v3" />
      <rect x="8" y="5" width="6" height="6" rx="1" />
    </svg>
  );
}

export function CudaRuntimeCard({ onReport }: { onReport?: (status: CudaStatus | null) => void }) {
  const progress = useAppStore((s) => s.modelProgress);
  const [status, setStatus] = useState<CudaStatus | null>(null);
  const report = useRef(onReport);
  report.current = onReport;

  const fetchStatus = useCallback(async () => {
    const next = await getCudaStatus().catch(() => null);
    setStatus(next);
    report.current?.(next);
  }, []);
  useEffect(() => {
    void fetchStatus();
  }, [fetchStatus]);

  const { busy, run } = useModelAction<'laeuft'>({ recoverable: true, keepHint: false, after: fetchStatus });
  if (!status || !status.driverPresent) return null;

  const ready = status.state === 'ready';
  const locked = busy !== null;
  const ownProgress = progress?.modelId === CUDA_RUNTIME_ID ? progress : null;
  const install = () => void run('laeuft', installCudaRuntime);

  return (
    <StatusCard
      symbol={<GpuSymbol />}
      name={status.advice.gpu ?? 'NVIDIA-Karte'}
      zustand={RUNTIME_WORDS[status.state]}
      erfuellt={ready}
      description={`Grafikbeschleunigung · cuBLAS ${status.version} von NVIDIA · ${formatBytes(status.downloadBytes)} laden, ${formatBytes(status.installedBytes)} belegt`}
      meta={
        ready &&
        `Wirksam ab dem nächsten Start: Zarvo Dedev reicht dann an die CUDA-Fassung weiter. Entfernen gibt ${formatBytes(status.installedBytes)} frei.`
      }
      hint={ready ? null : status.advice.reason}
      locked={locked}
      actions={
        ownProgress ? (
          <InlineProgress progress={ownProgress} cancelLabel="Einrichtung abbrechen" onCancel={() => void cancelCudaInstall().catch(() => {})} />
        ) : status.state === 'partial' ? (
          <ActionButton label="Fortsetzen" busy={locked} onClick={install} />
        ) : status.state === 'missing' ? (
          <ActionButton label="Herunterladen" icon={Download} busy={locked} onClick={install} />
        ) : null
      }
      onDelete={ready || status.state === 'partial' ? () => void run('laeuft', removeCudaRuntime) : undefined}
      deleteLabel="Grafikbeschleunigung entfernen"
    />
  );
}
