import { Check, Copy, ExternalLink, LoaderCircle, Pencil, RotateCcw, Trash2, Undo2, type LucideIcon } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import { useAppStore } from '../../lib/appStore';
import { addonView, addonViewAction } from '../../lib/bridge/commands';
import { messageOf } from '../../lib/bridge/ipc';
import { cn } from '../../lib/cn';
import type { AddonActionIcon, AddonInfo, AddonViewAction, AddonViewData } from '../../lib/types';
import { PageHeader } from '../components/PageHeader';

const ACTION_ICONS: Record<AddonActionIcon, LucideIcon> = {
  copy: Copy,
  delete: Trash2,
  undo: Undo2,
  refresh: RotateCcw,
  open: ExternalLink,
  edit: Pencil,
  check: Check,
};

function Note({ children }: { children: React.ReactNode }) {
  return <div className="karte karte-hinweis px-4 py-3 text-[13px] text-zinc-200">{children}</div>;
}

export function AddonPage({ id }: { id: string }) {
  const addon = useAppStore((s) => s.addons.find((a) => a.id === id));
  if (!addon?.view) {
    return (
      <PageHeader
        title="Diese Seite gibt es nicht mehr"
        description="Das Add-on, zu dem sie gehörte, ist nicht mehr installiert."
      />
    );
  }
  return <AddonPageContent addon={addon} label={addon.view.label} empty={addon.view.empty} />;
}

function AddonPageContent({ addon, label, empty }: { addon: AddonInfo; label: string; empty: string | null }) {
  const [content, setContent] = useState<AddonViewData | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const fetchContent = useCallback(async (load: () => Promise<AddonViewData>) => {
    setBusy(true);
    setError(null);
    try {
      setContent(await load());
    } catch (failure) {
      setError(messageOf(failure));
    } finally {
      setBusy(false);
    }
  }, []);

  const reload = useCallback(() => fetchContent(() => addonView(addon.id)), [fetchContent, addon.id]);
  useEffect(() => {
    void reload();
  }, [reload]);

  const act = (action: AddonViewAction, item: string | null) =>
    fetchContent(() => addonViewAction(addon.id, action.id, item));

  return (
    <div>
      <PageHeader
        title={label}
        description={addon.description || `Eine Seite des Add-ons ${addon.name}.`}
        aside={
          <button
            type="button"
            aria-label="Neu laden"
            title="Neu laden"
            onClick={reload}
            disabled={busy || !addon.running}
            className="karte karte-klickbar grid h-9 w-9 place-items-center text-zinc-300 disabled:opacity-55"
          >
            {busy ? <LoaderCircle size={16} className="animate-spin" aria-hidden /> : <RotateCcw size={16} aria-hidden />}
          </button>
        }
      />
      {!addon.running ? (
        <Note>
          {addon.problem ??
            `${addon.name} ist eingeschaltet, läuft aber nicht. Ohne laufendes Programm kann diese Seite nichts zeigen — unter „Integrationen“ steht, woran es liegt.`}
        </Note>
      ) : error ? (
        <Note>{error}</Note>
      ) : !content ? (
        <p className="text-[13px] text-zinc-500">Wird geladen …</p>
      ) : (
        <div className="flex flex-col gap-3">
          {content.note && <p className="text-[13px] text-zinc-400">{content.note}</p>}
          {content.items.length === 0 ? (
            <p className="text-[13px] text-zinc-500">{empty || 'Hier ist noch nichts.'}</p>
          ) : (
            <ul className="flex flex-col gap-2">
              {content.items.map((item, index) => (
                <li key={item.id ?? index} className="karte flex items-start gap-3 px-4 py-3">
                  <div className="min-w-0 flex-1">
                    {item.title && <div className="text-[12.5px] font-medium text-zinc-100">{item.title}</div>}
                    <div className="text-[13px] whitespace-pre-wrap break-words text-zinc-200">{item.text}</div>
                    {item.meta && <div className="mt-0.5 text-[12px] text-zinc-500">{item.meta}</div>}
                  </div>
                  <Actions actions={item.actions} disabled={busy} onAct={(a) => act(a, item.id ?? null)} />
                </li>
              ))}
            </ul>
          )}
          {content.actions.length > 0 && (
            <div className="flex justify-end">
              <Actions actions={content.actions} disabled={busy} onAct={(a) => act(a, null)} />
            </div>
          )}
        </div>
      )}
    </div>
  );
}

function Actions({
  actions,
  disabled,
  onAct,
}: {
  actions: AddonViewAction[];
  disabled: boolean;
  onAct: (action: AddonViewAction) => void;
}) {
  return (
    <div className="flex shrink-0 items-center gap-1.5">
      {actions.map((action) => {
        const Icon = action.icon ? ACTION_ICONS[action.icon] : undefined;
        return (
          <button
            key={action.id}
            type="button"
            title={action.label}
            aria-label={Icon ? action.label : undefined}
            disabled={disabled}
            onClick={() => onAct(action)}
            className={cn(
              'rounded-lg border border-white/10 bg-white/5 text-[12.5px] text-zinc-200 hover:bg-white/10 disabled:opacity-55',
              Icon ? 'grid h-8 w-8 place-items-center' : 'px-3 py-1.5',
              action.danger && 'border-red-400/30 bg-red-500/10 text-red-300 hover:bg-red-500/15',
            )}
          >
            {Icon ? <Icon size={15} aria-hidden /> : action.label}
          </button>
        );
      })}
    </div>
  );
}
