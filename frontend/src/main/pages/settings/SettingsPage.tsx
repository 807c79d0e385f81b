import { Keyboard, ShieldCheck, SlidersHorizontal, Wrench, type LucideIcon } from 'lucide-react';
import { useState, type ComponentType } from 'react';
import { navStore } from '../../../lib/navStore';
import { cn } from '../../../lib/cn';
import { PageHeader } from '../../components/PageHeader';
import { GeneralTab } from './GeneralTab';
import { HotkeysTab } from './HotkeysTab';
import { MaintenanceTab } from './MaintenanceTab';
import { PrivacyTab } from './PrivacyTab';

interface SettingsTab {
  id: 'allgemein' | 'tasten' | 'datenschutz' | 'wartung';
  label: string;
  icon: LucideIcon;
  description: string;
  content: ComponentType;
}

export const SETTINGS_TABS: SettingsTab[] = [
  { id: 'allgemein', label: 'Allgemein', icon: SlidersHorizontal, description: 'Name, Startverhalten und Benachrichtigungen.', content: GeneralTab },
  {
    id: 'tasten',
    label: 'Tastenkombinationen',
    icon: Keyboard,
    description: 'Welche Tasten diktieren, umschalten und einen Auftrag geben.',
    content: HotkeysTab,
  },
  { id: 'datenschutz', label: 'Datenschutz', icon: ShieldCheck, description: 'Was dein Gerät verlässt — und was nicht.', content: PrivacyTab },
  { id: 'wartung', label: 'Wartung', icon: Wrench, description: 'Aktualisierung, Ersteinrichtung und Zurücksetzen.', content: MaintenanceTab },
];

export function firstTab(kategorie: string | null): SettingsTab {
  return SETTINGS_TABS.find((t) => t.id === kategorie) ?? SETTINGS_TABS[0];
}

export function SettingsPage() {
  const [open, setOpen] = useState(() => firstTab(navStore.getState().settingsKategorie));
  const Content = open.content;
  return (
    <div className="flex max-w-[820px] flex-col">
      <PageHeader title="Einstellungen" description={open.description} />
      <div role="tablist" aria-label="Kategorien" className="mb-5 flex gap-1 border-b border-white/8">
        {SETTINGS_TABS.map((tab) => {
          const Icon = tab.icon;
          const selected = tab.id === open.id;
          return (
            <button
              key={tab.id}
              type="button"
              role="tab"
              aria-selected={selected}
              onClick={() => setOpen(tab)}
              className={cn(
                '-mb-px inline-flex items-center gap-1.5 border-b-2 px-3 py-2 text-[13px] font-medium',
                selected ? 'border-zinc-200 text-white' : 'border-transparent text-zinc-400 hover:text-zinc-200',
              )}
            >
              <Icon size={14} aria-hidden />
              {tab.label}
            </button>
          );
        })}
      </div>
      <div key={open.id} role="tabpanel" aria-label={open.label} className="animate-einblenden">
        <Content />
      </div>
    </div>
  );
}
