import { Download, Eye, Folder, LoaderCircle, RefreshCw, Trash2 } from 'lucide-react';
import { useState, type ReactNode } from 'react';
import { appStore } from '../../../lib/appStore';
import * as api from '../../../lib/bridge/commands';
import { messageOf } from '../../../lib/bridge/ipc';
import { cn } from '../../../lib/cn';
import type { AddonInfo, Settings } from '../../../lib/types';
import { SegmentedChoice } from '../../components/SegmentedChoice';
import { SettingsGroup, SettingsRow } from '../../components/Settings';
import { Switch } from '../../components/Switch';
import {
  addonSettingValue,
  choiceValue,
  updateLine,
  withAddonSetting,
  type UpdateState,
} from './integrationRules';

type Patch = (change: (current: Settings) => Settings) => Promise<void>;

export function AddonInstallForm() {
  const [source, setSource] = useState('');
  const [running, setRunning] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const install = async () => {
    const trimmed = source.trim();
    if (trimmed === '' || running) return;
    setRunning(true);
    setFailure(null);
    try {
      await appStore.takeAddonChange(await api.installAddon(trimmed));
      setSource('');
    } catch (error) {
      setFailure(messageOf(error));
    } finally {
      setRunning(false);
    }
  };
  return (
    <div className="karte animate-einblenden px-5 py-4">
      <h2 className="text-[15px] font-semibold">Add-on installieren</h2>
      <p className="text-[12.5px] text-zinc-400">
        Ein GitHub-Repository — dann wird die neueste Veröffentlichung geholt — oder die Adresse eines ZIP-Archivs. Was
        das Add-on kann und wie es heisst, steht im Paket.
      </p>
      <div className="mt-3 flex gap-2">
        <input
          aria-label="Quelle des Add-ons"
          placeholder="owner/repo"
          spellCheck={false}
          value={source}
          onChange={(e) => setSource(e.target.value)}
          onKeyDown={(e) => e.key === 'Enter' && void install()}
          className="min-w-0 flex-1 rounded-[8px] border border-white/12 bg-black/25 px-2.5 py-1.5 text-[13px] outline-none placeholder:text-zinc-600 focus:border-white/30"
        />
        <button
          type="button"
          disabled={source.trim() === '' || running}
          onClick={() => void install()}
          className="inline-flex h-8 items-center gap-1.5 rounded-[8px] border border-white/15 px-3 text-[12.5px] font-medium hover:bg-white/8 disabled:opacity-40"
        >
          {running ? <LoaderCircle size={13} className="animate-spin" aria-hidden /> : <Download size={13} aria-hidden />}
          Installieren
        </button>
      </div>
      {failure && <p className="mt-2 text-[12.5px] text-zinc-400">{failure}</p>}
      <p className="mt-3 text-[11.5px] text-zinc-500">
        Ein Add-on ist ein Programm und läuft mit denselben Rechten wie Zarvo Dedev. Installiere nur, was du kennst.
      </p>
    </div>
  );
}

/** Shown after a short hover, or at once on keyboard focus; above the element unless it sits near the top. */
export function Tooltip({ title, text, warning, children }: { title: string; text: string; warning?: boolean; children: ReactNode }) {
  const [shown, setShown] = useState<{ above: boolean } | null>(null);
  const [timer, setTimer] = useState<ReturnType<typeof setTimeout>>();
  const place = (element: HTMLElement) => ({ above: element.getBoundingClientRect().top > 160 });
  const hide = () => {
    clearTimeout(timer);
    setShown(null);
  };
  return (
    <span
      className="relative inline-flex"
      tabIndex={0}
      onPointerEnter={(e) => {
        const target = e.currentTarget;
        setTimer(setTimeout(() => setShown(place(target)), 120));
      }}
      onPointerLeave={hide}
      onFocus={(e) => setShown(place(e.currentTarget))}
      onBlur={hide}
    >
      {children}
      {shown && (
        <span
          role="tooltip"
          className={cn(
            'karte karte-deckend absolute left-1/2 z-40 w-[264px] -translate-x-1/2 px-3 py-2 text-left',
            shown.above ? 'bottom-full mb-2' : 'top-full mt-2',
          )}
        >
          <span className={cn('block text-[12.5px] font-medium', warning ? 'text-amber-300' : 'text-zinc-100')}>{title}</span>
          <span className="block text-[12px] text-zinc-300">{text}</span>
        </span>
      )}
    </span>
  );
}

export function SeesDictationsBadge({ addon }: { addon: AddonInfo }) {
  return (
    <Tooltip
      warning
      title="Sieht deine Diktate"
      text={`${addon.name} bekommt den fertigen Text jedes Diktats — genau das, was auch im Zielfenster landet. Es läuft mit denselben Rechten wie Zarvo Dedev. Ausgeschaltet bekommt es nichts.`}
    >
      <Eye size={14} role="img" aria-label="Sieht deine Diktate" className="text-amber-400" />
    </Tooltip>
  );
}

function AddonUpdateControl({ addon }: { addon: AddonInfo }) {
  const [state, setState] = useState<UpdateState>('unbekannt');
  const [running, setRunning] = useState(false);
  if (!addon.source) return <span className="text-[12.5px] text-zinc-400">Von Hand abgelegt — dafür gibt es keine Aktualisierung.</span>;
  const source = addon.source;
  const newer = typeof state === 'object';
  const act = async () => {
    setRunning(true);
    try {
      if (newer) {
        await appStore.takeAddonChange(await api.installAddon(source));
        setState('aktualisiert');
      } else {
        const version = await api.checkAddonUpdate(addon.id);
        setState(version === null ? 'aktuell' : { version });
      }
    } catch {
      setState('unbekannt');
    } finally {
      setRunning(false);
    }
  };
  const line = updateLine(state);
  return (
    <>
      {line && <span className="text-[12.5px] text-zinc-400">{line}</span>}
      <button
        type="button"
        disabled={running}
        onClick={() => void act()}
        className="inline-flex h-7 items-center gap-1.5 rounded-[7px] border border-white/15 px-2.5 text-[12px] font-medium hover:bg-white/8 disabled:opacity-50"
      >
        <RefreshCw size={12} className={cn(running && 'animate-spin')} aria-hidden />
        {newer ? 'Aktualisieren' : 'Nach Aktualisierung sehen'}
      </button>
    </>
  );
}

function RemoveControl({ addon }: { addon: AddonInfo }) {
  const [confirming, setConfirming] = useState(false);
  const remove = async () => {
    try {
      await appStore.takeAddonChange(await api.uninstallAddon(addon.id));
    } catch {
      // a failed removal leaves the card as it is
    } finally {
      setConfirming(false);
    }
  };
  if (!confirming) {
    return (
      <button type="button" onClick={() => setConfirming(true)} className="inline-flex items-center gap-1 text-[12px] text-zinc-300 hover:text-white">
        <Trash2 size={12} aria-hidden />
        Entfernen
      </button>
    );
  }
  return (
    <span className="flex gap-2">
      <button type="button" onClick={() => setConfirming(false)} className="text-[12px] text-zinc-300 hover:text-white">
        Abbrechen
      </button>
      <button type="button" onClick={() => void remove()} className="text-[12px] font-medium text-rose-300 hover:text-rose-200">
        Wirklich entfernen
      </button>
    </span>
  );
}

export function AddonDetails({ addon, settings, patch, sees }: { addon: AddonInfo; settings: Settings; patch: Patch; sees: boolean }) {
  const write = async (key: string, value: unknown) => {
    await patch((s) => withAddonSetting(s, addon.id, key, value));
    await appStore.syncAddons();
  };
  return (
    <div className="flex flex-col gap-3">
      {sees && (
        <div className="flex gap-2 text-[12.5px] text-zinc-300">
          <Eye size={15} className="mt-px shrink-0 text-amber-400" aria-hidden />
          <p>
            {addon.name} bekommt den fertigen Text jedes Diktats — nach Nachbearbeitung und Textbausteinen, also genau
            das, was auch im Zielfenster landet. Was damit geschieht, entscheidet das Add-on; es läuft mit denselben
            Rechten wie Zarvo Dedev. Ausgeschaltet bekommt es nichts.
          </p>
        </div>
      )}
      {addon.settings.length > 0 && (
        <SettingsGroup>
          {addon.settings.map((setting) => {
            const value = addonSettingValue(settings, addon.id, setting);
            if (setting.type === 'boolean') {
              return (
                <SettingsRow key={setting.key} title={setting.label} description={setting.description ?? undefined}>
                  <Switch label={setting.label} checked={value === true} onChange={(on) => void write(setting.key, on)} />
                </SettingsRow>
              );
            }
            const options = setting.options ?? [];
            const described = options.find((o) => o.value === value)?.description ?? setting.description;
            return (
              <SettingsRow key={setting.key} title={setting.label} description={described ?? undefined}>
                <SegmentedChoice
                  label={setting.label}
                  value={choiceValue(settings, addon.id, setting)}
                  options={options.map((o) => ({ value: o.value, label: o.label }))}
                  onChange={(next) => void write(setting.key, next)}
                />
              </SettingsRow>
            );
          })}
        </SettingsGroup>
      )}
      <div className="karte flex items-center justify-between gap-3 px-4 py-3">
        <span className="text-[13.5px] font-medium">Aktualisierung</span>
        <span className="flex items-center gap-3">
          <AddonUpdateControl addon={addon} />
        </span>
      </div>
      <div className="karte flex items-center justify-between gap-3 px-4 py-3">
        <div className="min-w-0 text-[12.5px]">
          <div className="text-zinc-200">
            Fassung {addon.version}
            {addon.author && ` · ${addon.author}`}
            {addon.source && ` · ${addon.source}`}
          </div>
          {addon.packageSha256 && (
            <div className="truncate font-mono text-[11px] text-zinc-500" title={addon.packageSha256}>
              SHA-256 des Pakets {addon.packageSha256}
            </div>
          )}
          <div className="flex items-center gap-1.5 truncate text-zinc-500">
            <Folder size={12} aria-hidden />
            {addon.path}
          </div>
        </div>
        <RemoveControl addon={addon} />
      </div>
    </div>
  );
}
