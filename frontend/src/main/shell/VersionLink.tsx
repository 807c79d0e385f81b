import { useAppStore } from '../../lib/appStore';
import { cn } from '../../lib/cn';
import { navStore, useNavStore } from '../../lib/navStore';

export function VersionLink() {
  const appInfo = useAppStore((s) => s.appInfo);
  const onDiagnostics = useNavStore((s) => s.page === 'diagnostics');
  if (!appInfo?.version) return null;
  return (
    <button
      type="button"
      title="Diagnose öffnen"
      onClick={() => navStore.setPage('diagnostics')}
      className="group flex items-center justify-between px-2.5 pt-1 text-[11px] text-zinc-600 hover:text-zinc-400"
    >
      <span>
        v{appInfo.version}
        {appInfo.debugBuild && ' · Entwicklung'}
      </span>
      <span className={cn('transition-opacity', onDiagnostics ? 'opacity-70' : 'opacity-0 group-hover:opacity-70')}>
        Diagnose ›
      </span>
    </button>
  );
}
