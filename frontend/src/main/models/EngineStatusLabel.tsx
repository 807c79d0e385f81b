import { LoaderCircle } from 'lucide-react';
import { useAppStore } from '../../lib/appStore';

export function EngineStatusLabel() {
  const engine = useAppStore((s) => s.engineStatus);
  if (!engine) return null;
  if (engine.loading)
    return (
      <span className="inline-flex items-center gap-1 text-[10px] text-zinc-400">
        <LoaderCircle size={10} className="animate-spin" aria-hidden />
        lädt
      </span>
    );
  return engine.loaded ? (
    <span className="text-[10px] text-emerald-400">bereit · {engine.descriptor?.threads ?? '?'} Threads</span>
  ) : (
    <span className="text-[10px] text-zinc-500">nicht geladen</span>
  );
}
