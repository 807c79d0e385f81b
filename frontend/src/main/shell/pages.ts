import {
  Boxes,
  LayoutDashboard,
  Mic,
  Palette,
  Plug,
  Settings,
  Sparkles,
  Stethoscope,
  type LucideIcon,
} from 'lucide-react';

export interface PageEntry {
  id: string;
  label: string;
  icon: LucideIcon;
  versteckt: boolean;
}

export const PAGES: PageEntry[] = [
  { id: 'dashboard', label: 'Dashboard', icon: LayoutDashboard, versteckt: false },
  { id: 'voice', label: 'Stimme', icon: Mic, versteckt: false },
  { id: 'ai', label: 'KI', icon: Sparkles, versteckt: false },
  { id: 'integrations', label: 'Integrationen', icon: Plug, versteckt: false },
  { id: 'appearance', label: 'Darstellung', icon: Palette, versteckt: false },
  { id: 'models', label: 'Modelle', icon: Boxes, versteckt: false },
  { id: 'settings', label: 'Einstellungen', icon: Settings, versteckt: false },
  { id: 'diagnostics', label: 'Diagnose', icon: Stethoscope, versteckt: true },
];

export const PAGE_GROUPS: { titel: string; seiten: string[] }[] = [
  { titel: 'Diktat', seiten: ['dashboard', 'voice', 'ai'] },
  { titel: 'Erweitern', seiten: ['integrations', 'models'] },
  { titel: 'Anwendung', seiten: ['appearance', 'settings'] },
];

const ADDON_PREFIX = 'addon:';

export const addonPageId = (addonId: string) => ADDON_PREFIX + addonId;

export function addonIdOf(page: string): string | null {
  return page.startsWith(ADDON_PREFIX) ? page.slice(ADDON_PREFIX.length) : null;
}

export function pageEntry(id: string): PageEntry | undefined {
  return PAGES.find((p) => p.id === id);
}
