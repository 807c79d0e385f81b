import type { ComponentType } from 'react';
import { useNavStore } from '../../lib/navStore';
import { AiPage } from '../pages/ai/AiPage';
import { AppearancePage } from '../pages/appearance/AppearancePage';
import { DashboardPage } from '../pages/dashboard/DashboardPage';
import { DiagnosticsPage } from '../pages/diagnostics/DiagnosticsPage';
import { IntegrationsPage } from '../pages/integrations/IntegrationsPage';
import { ModelsPage } from '../pages/models/ModelsPage';
import { SettingsPage } from '../pages/settings/SettingsPage';
import { VoicePage } from '../pages/voice/VoicePage';
import { AddonPage } from './AddonPage';
import { addonIdOf } from './pages';
import { Sidebar } from './Sidebar';
import { TitleBar } from './TitleBar';

const PAGE_BODIES: Record<string, ComponentType> = {
  ai: AiPage,
  appearance: AppearancePage,
  dashboard: DashboardPage,
  diagnostics: DiagnosticsPage,
  integrations: IntegrationsPage,
  models: ModelsPage,
  settings: SettingsPage,
  voice: VoicePage,
};

function PageArea({ page }: { page: string }) {
  const addonId = addonIdOf(page);
  // Keyed by id: a second add-on page starts afresh instead of inheriting the first one's content.
  if (addonId !== null) return <AddonPage key={addonId} id={addonId} />;
  const Body = PAGE_BODIES[page];
  return Body ? <Body /> : null;
}

export function AppShell() {
  const page = useNavStore((s) => s.page);
  return (
    <div className="grid h-full grid-rows-[44px_1fr] bg-[linear-gradient(160deg,#1e1e21_0%,#141416_100%)]">
      <TitleBar />
      <div className="grid min-h-0 grid-cols-[216px_1fr]">
        <Sidebar />
        <main className="min-h-0 overflow-y-auto px-8 pb-8 pt-7">
          <PageArea page={page} />
        </main>
      </div>
    </div>
  );
}
