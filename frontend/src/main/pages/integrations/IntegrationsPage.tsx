import { ArrowRight, ClipboardList, Puzzle, Search, TextQuote } from 'lucide-react';
import { useEffect, useState, type ReactNode } from 'react';
import { appStore, useAppStore } from '../../../lib/appStore';
import { cn } from '../../../lib/cn';
import { navStore } from '../../../lib/navStore';
import { providerName } from '../../../lib/providers';
import type { AddonInfo, Settings } from '../../../lib/types';
import { useSettingsPatch } from '../../../lib/useSettingsPatch';
import { AddonIcon } from '../../components/AddonIcon';
import { LabelValueRow } from '../../components/LabelValueRow';
import { PageHeader } from '../../components/PageHeader';
import { AddonDetails, AddonInstallForm, SeesDictationsBadge } from './AddonCards';
import { DiscordSetup } from './DiscordSetup';
import { IntegrationCard } from './IntegrationCard';
import {
  addonStatus,
  builtinFootnote,
  builtinStatus,
  cardOrder,
  countActive,
  FILTER_CATEGORIES,
  isActive,
  modelInUse,
  seesDictations,
  toggled,
  visibleAddons,
  visibleBuiltins,
  type Builtin,
  type BuiltinId,
  type Filter,
} from './integrationRules';
import { SnippetEditor } from './SnippetEditor';
import { useDiscordStatus } from './useDiscordStatus';

const GeminiLogo = () => (
  <svg width="17" height="17" viewBox="0 0 24 24" aria-hidden fill="currentColor">
    <path d="M12 2c.6 5.2 4.8 9.4 10 10-5.2.6-9.4 4.8-10 10-.6-5.2-4.8-9.4-10-10 5.2-.6 9.4-4.8 10-10z" />
  </svg>
);

const DiscordLogo = () => (
  <svg width="18" height="18" viewBox="0 0 24 24" aria-hidden fill="currentColor">
    <path d="M19.3 5.3A16 16 0 0 0 15.4 4l-.5 1a15 15 0 0 0-5.8 0l-.5-1a16 16 0 0 0-3.9 1.3C2.2 9 1.6 12.6 1.9 16.2a16 16 0 0 0 4.8 2.4l1-1.6a10 10 0 0 1-1.6-.8l.4-.3a11.4 11.4 0 0 0 11 0l.4.3-1.6.8 1 1.6a16 16 0 0 0 4.8-2.4c.4-4.2-.7-7.8-2.8-10.9zM8.7 14c-1 0-1.8-.9-1.8-2s.8-2 1.8-2 1.8.9 1.8 2-.8 2-1.8 2zm6.6 0c-1 0-1.8-.9-1.8-2s.8-2 1.8-2 1.8.9 1.8 2-.8 2-1.8 2z" />
  </svg>
);

const ICONS: Record<BuiltinId, ReactNode> = {
  cleanup: <GeminiLogo />,
  snippets: <TextQuote size={17} aria-hidden />,
  clipboard: <ClipboardList size={17} aria-hidden />,
  discord: <DiscordLogo />,
};

function CleanupSummary({ settings }: { settings: Settings }) {
  return (
    <div className="flex flex-col gap-3">
      <div className="karte px-4 py-2">
        <LabelValueRow label="Anbieter" value={providerName(settings.gemini.provider)} />
        <LabelValueRow label="Modell" value={modelInUse(settings)} />
        <LabelValueRow label="Zeitlimit" value={`${(settings.gemini.timeoutMs / 1000).toFixed(1)} s`} />
      </div>
      <p className="text-[12.5px] text-zinc-400">
        Schlüssel, Anbieter, Modell und Anweisung werden auf der Seite „KI“ eingestellt. Hier steht nur, was dort gilt.
      </p>
      <button
        type="button"
        onClick={() => navStore.setPage('ai')}
        className="inline-flex items-center gap-1 self-start text-[12.5px] text-zinc-200 hover:text-white"
      >
        Zur Seite „KI“
        <ArrowRight size={13} aria-hidden />
      </button>
    </div>
  );
}

export function IntegrationsPage() {
  const { settings, patch } = useSettingsPatch();
  const addons = useAppStore((s) => s.addons);
  const [filter, setFilter] = useState<Filter>('alle');
  const [search, setSearch] = useState('');
  const [expanded, setExpanded] = useState<string | null>(null);
  const [installing, setInstalling] = useState(false);
  const discord = useDiscordStatus();
  useEffect(() => void appStore.refreshAddons(), []);
  if (!settings) return null;

  const active = countActive(settings, addons);
  const cards = cardOrder(visibleBuiltins(settings, filter, search), visibleAddons(addons, settings, filter, search), expanded);

  const switchBuiltin = async (id: BuiltinId, on: boolean) => {
    if (!on && expanded === id) setExpanded(null);
    await patch((s) => {
      if (id === 'discord') return { ...s, discord: { ...s.discord, enabled: on } };
      if (id === 'cleanup') return { ...s, mode: on ? 'ai_enhanced' : 'local', gemini: { ...s.gemini, enabled: on } };
      return { ...s, integrations: { ...s.integrations, enabled: toggled(s.integrations.enabled, id, on) } };
    });
    discord.refresh();
  };
  const switchAddon = async (addon: AddonInfo, on: boolean) => {
    if (!on && expanded === addon.id) setExpanded(null);
    await patch((s) => ({ ...s, addons: { ...s.addons, enabled: toggled(s.addons.enabled, addon.id, on) } }));
    await appStore.syncAddons();
  };
  const writeDiscord = (change: Partial<Settings['discord']>, then?: () => void) =>
    void patch((s) => ({ ...s, discord: { ...s.discord, ...change } })).then(then);

  const builtinContent = (entry: Builtin) => {
    switch (entry.id) {
      case 'cleanup':
        return <CleanupSummary settings={settings} />;
      case 'snippets':
        return (
          <SnippetEditor
            settings={settings}
            onWrite={(snippets) => void patch((s) => ({ ...s, integrations: { ...s.integrations, snippets } }))}
          />
        );
      case 'clipboard':
        return (
          <p className="text-[12.5px] text-zinc-400">
            Für {entry.name} gibt es noch nichts einzurichten: Die Anbindung ist im Kern noch nicht gebaut. Der Schalter
            wird gespeichert und greift, sobald sie da ist — bis dahin ändert er nichts.
          </p>
        );
      case 'discord':
        return (
          <DiscordSetup
            settings={settings}
            status={discord.status}
            secretStored={discord.secretStored}
            refresh={discord.refresh}
            write={writeDiscord}
          />
        );
    }
  };

  const chip = (id: Filter, label: string) => (
    <button
      key={id}
      type="button"
      aria-pressed={filter === id}
      onClick={() => setFilter(id)}
      className={cn(
        'rounded-full border px-3 py-1 text-[12px]',
        filter === id ? 'border-white/30 bg-white/12 text-white' : 'border-white/10 text-zinc-400 hover:text-zinc-200',
      )}
    >
      {label}
    </button>
  );

  return (
    <div className="flex max-w-[900px] flex-col gap-[18px]">
      <PageHeader
        title="Integrationen"
        description={`Was rund um ein Diktat sonst noch geschieht. ${active} von ${4 + addons.length} aktiv.`}
        aside={
          <button
            type="button"
            aria-expanded={installing}
            onClick={() => setInstalling(!installing)}
            className="inline-flex h-8 items-center gap-1.5 rounded-[8px] border border-white/15 px-3 text-[12.5px] font-medium hover:bg-white/8"
          >
            <Puzzle size={14} aria-hidden />
            Add-ons
          </button>
        }
      />
      {installing && <AddonInstallForm />}
      <div className="flex items-center justify-between gap-3">
        <div className="flex flex-wrap gap-1.5">
          {chip('alle', 'Alle')}
          {FILTER_CATEGORIES.map((c) => chip(c.id, c.label))}
          {chip('aktiv', `Aktiv (${active})`)}
        </div>
        <label className="flex items-center gap-1.5 rounded-[8px] border border-white/12 bg-black/25 px-2.5 py-1">
          <Search size={13} className="text-zinc-500" aria-hidden />
          <input
            aria-label="Integrationen durchsuchen"
            placeholder="Suchen"
            value={search}
            onChange={(e) => setSearch(e.target.value)}
            className="w-[160px] bg-transparent text-[13px] outline-none placeholder:text-zinc-600"
          />
        </label>
      </div>
      {cards.length === 0 ? (
        <p className="text-[13px] text-zinc-400">Nichts gefunden. Der Filter und das Suchfeld wirken zusammen.</p>
      ) : (
        <div className="grid grid-cols-2 gap-[14px]">
          {cards.map((card) =>
            card.kind === 'builtin' ? (
              <IntegrationCard
                key={card.entry.id}
                name={card.entry.name}
                description={card.entry.description}
                icon={ICONS[card.entry.id]}
                builtIn
                enabled={isActive(card.entry.id, settings)}
                status={builtinStatus(card.entry.id, settings, discord.status)}
                footnote={builtinFootnote(card.entry.id, settings)}
                expanded={expanded === card.entry.id}
                onExpand={(open) => setExpanded(open ? card.entry.id : null)}
                onSwitch={(on) => void switchBuiltin(card.entry.id, on)}
              >
                {builtinContent(card.entry)}
              </IntegrationCard>
            ) : (
              <IntegrationCard
                key={`addon:${card.entry.id}`}
                name={card.entry.name}
                description={card.entry.description}
                icon={<AddonIcon addon={card.entry} />}
                builtIn={false}
                enabled={card.entry.enabled}
                status={addonStatus(card.entry)}
                footnote={`Add-on · Fassung ${card.entry.version}`}
                badge={seesDictations(card.entry) ? <SeesDictationsBadge addon={card.entry} /> : undefined}
                expanded={expanded === card.entry.id}
                onExpand={(open) => setExpanded(open ? card.entry.id : null)}
                onSwitch={(on) => void switchAddon(card.entry, on)}
              >
                <AddonDetails addon={card.entry} settings={settings} patch={patch} sees={seesDictations(card.entry)} />
              </IntegrationCard>
            ),
          )}
        </div>
      )}
    </div>
  );
}
