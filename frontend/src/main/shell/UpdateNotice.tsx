import { Download, X } from 'lucide-react';
import { useState } from 'react';
import { appStore, useAppStore } from '../../lib/appStore';
import { installUpdate, saveSettings } from '../../lib/bridge/commands';
import { toIpcError } from '../../lib/bridge/ipc';
import { formatBytes } from '../../lib/format';

export function UpdateNotice() {
  const updateInfo = useAppStore((s) => s.updateInfo);
  const settings = useAppStore((s) => s.settings);
  const [busy, setBusy] = useState(false);

  const version = updateInfo?.available ? updateInfo.version : null;
  if (!version || !settings || settings.general.dismissedUpdate === version) return null;

  const size = updateInfo?.sizeBytes;
  const tooltip = `v${version}` + (size != null ? ` · ${formatBytes(size)}` : '');

  const load = async () => {
    setBusy(true);
    try {
      await installUpdate();
    } catch (failure) {
      const { kind, message, hint } = toIpcError(failure);
      setBusy(false);
      appStore.setError({ kind, message, hint: hint ?? null, recoverable: true });
    }
  };

  const dismiss = () => {
    // Hidden at once for this version; the saved value keeps it hidden after a restart.
    const changed = { ...settings, general: { ...settings.general, dismissedUpdate: version } };
    appStore.setSettings(changed);
    saveSettings(changed).catch(() => {});
  };

  return (
    <div title={tooltip} className="karte flex h-[34px] items-center gap-0.5 whitespace-nowrap px-1.5 text-[11px]">
      <Download size={13} strokeWidth={1.8} className="shrink-0 text-zinc-300" aria-hidden />
      <span className="shrink-0 font-medium text-zinc-100">Neue Fassung</span>
      <span className="shrink-0 text-zinc-500">v{version}</span>
      <button
        type="button"
        onClick={load}
        disabled={busy}
        className="ml-auto shrink-0 rounded px-0.5 font-medium text-zinc-100 underline-offset-2 hover:underline disabled:opacity-60"
      >
        {busy ? 'Lädt …' : 'Laden'}
      </button>
      <button
        type="button"
        aria-label="Hinweis auf diese Fassung ausblenden"
        onClick={dismiss}
        className="grid h-4 w-3.5 shrink-0 place-items-center rounded text-zinc-500 hover:bg-white/8 hover:text-zinc-200"
      >
        <X size={12} aria-hidden />
      </button>
    </div>
  );
}
