import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { useAppStore } from '../../lib/appStore';
import { cn } from '../../lib/cn';
import { navStore, useNavStore } from '../../lib/navStore';
import type { AddonInfo } from '../../lib/types';
import { AddonIcon } from '../components/AddonIcon';
import { ErrorBanner } from './ErrorBanner';
import { NachbessernPanel } from './NachbessernPanel';
import { PAGE_GROUPS, addonPageId, pageEntry } from './pages';
import { SessionStatusCard } from './SessionStatusCard';
import { UpdateNotice } from './UpdateNotice';
import { VersionLink } from './VersionLink';

const MARKER_HEIGHT = 16;

/** Add-ons that bring a page and are switched on get an entry. */
function addonsWithPage(addons: AddonInfo[]) {
  return addons.filter((a) => a.enabled && a.view);
}

function GroupTitle({ first, children }: { first: boolean; children: ReactNode }) {
  return (
    <div
      className={cn(
        'px-2.5 pb-1.5 text-[10.5px] font-semibold uppercase tracking-[0.09em] text-zinc-600',
        first ? 'pt-0.5' : 'pt-4',
      )}
    >
      {children}
    </div>
  );
}

function Entry({
  current,
  dimmed,
  title,
  icon,
  label,
  onClick,
  entryRef,
}: {
  current: boolean;
  dimmed: boolean;
  title: string;
  icon: ReactNode;
  label: string;
  onClick: () => void;
  entryRef: (element: HTMLButtonElement | null) => void;
}) {
  return (
    <button
      ref={entryRef}
      type="button"
      title={title}
      aria-current={current ? 'page' : undefined}
      onClick={onClick}
      className={cn(
        'flex h-[34px] w-full items-center gap-2.5 rounded-[9px] px-2.5 text-left text-[13px] font-medium transition-colors',
        current
          ? 'bg-gradient-to-r from-white/9 to-white/[0.025] text-white'
          : 'text-zinc-400 hover:bg-white/5 hover:text-zinc-200',
        dimmed && 'opacity-55',
      )}
    >
      {icon}
      <span className="truncate">{label}</span>
    </button>
  );
}

export function Sidebar() {
  const page = useNavStore((s) => s.page);
  const addons = useAppStore((s) => s.addons);
  const listed = addonsWithPage(addons);
  const entries = useRef(new Map<string, HTMLButtonElement>());
  const [markerTop, setMarkerTop] = useState<number | null>(null);

  const refFor = (id: string) => (element: HTMLButtonElement | null) => {
    if (element) entries.current.set(id, element);
    else entries.current.delete(id);
  };

  useLayoutEffect(() => {
    const entry = entries.current.get(page);
    setMarkerTop(entry ? entry.offsetTop + (entry.offsetHeight - MARKER_HEIGHT) / 2 : null);
  }, [page, listed.length]);

  return (
    <nav aria-label="Bereiche" className="flex min-h-0 flex-col border-r border-white/8 px-2.5 pb-3 pt-4">
      <div className="relative min-h-0 flex-1 overflow-y-auto">
        {PAGE_GROUPS.map((group, index) => (
          <div key={group.titel} className="flex flex-col gap-0.5">
            <GroupTitle first={index === 0}>{group.titel}</GroupTitle>
            {group.seiten.map((id) => {
              const entry = pageEntry(id);
              if (!entry || entry.versteckt) return null;
              const Icon = entry.icon;
              return (
                <Entry
                  key={id}
                  entryRef={refFor(id)}
                  current={page === id}
                  dimmed={false}
                  title={entry.label}
                  icon={<Icon size={17} strokeWidth={1.8} aria-hidden />}
                  label={entry.label}
                  onClick={() => navStore.setPage(id)}
                />
              );
            })}
          </div>
        ))}
        {listed.length > 0 && (
          <div className="flex flex-col gap-0.5">
            <GroupTitle first={false}>Add-ons</GroupTitle>
            {listed.map((addon) => {
              const id = addonPageId(addon.id);
              const label = addon.view!.label;
              return (
                <Entry
                  key={id}
                  entryRef={refFor(id)}
                  current={page === id}
                  dimmed={!addon.running}
                  title={addon.running ? `${label} · ${addon.name}` : `${addon.name} läuft nicht`}
                  icon={<AddonIcon addon={addon} />}
                  label={label}
                  onClick={() => navStore.setPage(id)}
                />
              );
            })}
          </div>
        )}
        {markerTop !== null && (
          <span
            data-testid="position-marker"
            aria-hidden
            className="laufschiene absolute left-0 h-4 w-0.5 rounded-full bg-white"
            style={{ top: markerTop }}
          />
        )}
      </div>
      <div className="mt-4 flex flex-col gap-1.5">
        <UpdateNotice />
        <ErrorBanner />
        <SessionStatusCard />
        <NachbessernPanel />
        <VersionLink />
      </div>
    </nav>
  );
}
