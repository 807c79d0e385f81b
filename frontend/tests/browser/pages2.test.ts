// Dashboard, appearance, diagnostics, AI and integrations pages against the
// fake back end: each opens from the sidebar without a console error, and its
// screenshot is kept for a look.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { createFakeBackend } from '../../src/testing/fakeBackend';
import type { Settings } from '../../src/lib/types';
import { addon, dictationMetrics, verlaufEintrag, whisperModels } from '../../src/testing/records';
import { artifactPath, openWithBackend, servedPages } from './harness';

const served = servedPages();

/** The preview scene with figures to show: a ready model, counted words and targets, a post-processing history. */
const setUp = (change: (s: Settings) => Settings = (s) => s) => (s: Settings): Settings =>
  change({ ...s, general: { ...s.general, onboardingCompleted: true, userName: 'Alex' } });

function sceneBackend() {
  const backend = createFakeBackend({
    settings: setUp((s) => ({
      ...s,
      mode: 'ai_enhanced',
      gemini: { ...s.gemini, enabled: true, cloudAcknowledged: true },
      discord: { ...s.discord, enabled: true },
      integrations: { ...s.integrations, enabled: ['snippets'], snippets: [{ keyword: 'Mail', text: 'alex@beispiel.de' }] },
      addons: { ...s.addons, enabled: ['notizen'] },
      privacy: { ...s.privacy, countWordFrequency: true, countTargetApps: true },
      advanced: { ...s.advanced, showPerformanceMetrics: true },
    })),
  });
  backend.respond('get_models', () => whisperModels().map((m, i) => (i === 0 ? { ...m, state: 'ready' } : m)));
  backend.respond('get_engine_status', () => ({
    loaded: true,
    loading: false,
    descriptor: { backend: 'cpu', modelId: 'large-v3-turbo-q5_0', multilingual: true, whisperCpp: '1.8.3', threads: 8 },
    compiledBackend: 'cpu',
    note: null,
  }));
  backend.respond('get_nachbearbeitung_verlauf', () => [
    verlaufEintrag({ zeitpunktMs: Date.now() - 120_000, dauerMs: 640 }),
    verlaufEintrag({ zeitpunktMs: Date.now() - 60_000, ergebnis: 'verworfen', grund: 'leere Antwort', dauerMs: 4000, zeitlimitGerissen: true }),
  ]);
  backend.respond('get_discord_status', () => ({
    running: true,
    pipes: 2,
    willMute: true,
    normalizedHotkey: 'F13',
    rpcLinked: false,
    rpcConnected: false,
  }));
  backend.setAddons([
    addon('notizen', 'Notizen', { description: 'Hält Diktate als Notizen fest.', source: 'zarvo/notizen' }),
    addon('zaehler', 'Zähler', { enabled: false, running: false, problem: 'Das Programm des Add-ons fehlt.', events: [] }),
  ]);
  return backend;
}

async function openPage(page: Page, entry: { sidebar: string } | { versionLink: true }) {
  await page.goto(`${served.origin}/index.html`);
  const nav = page.getByRole('navigation', { name: 'Bereiche' });
  await nav.waitFor();
  if ('sidebar' in entry) await nav.getByRole('button', { name: entry.sidebar, exact: true }).click();
  else await page.getByTitle('Diagnose öffnen').click();
}

const PAGES: { id: string; open: { sidebar: string } | { versionLink: true }; heading: string }[] = [
  // The greeting follows the hour ("Noch wach" before five), so the heading is found by the name it ends with.
  { id: 'dashboard', open: { sidebar: 'Dashboard' }, heading: ', Alex$' },
  { id: 'appearance', open: { sidebar: 'Darstellung' }, heading: 'Darstellung' },
  { id: 'ai', open: { sidebar: 'KI' }, heading: 'KI-Nachbearbeitung' },
  { id: 'integrations', open: { sidebar: 'Integrationen' }, heading: 'Integrationen' },
  { id: 'diagnostics', open: { versionLink: true }, heading: 'Diagnose' },
];

describe('the second half of the pages in Chromium', () => {
  it.each(PAGES)('$id opens without console errors', async ({ id, open, heading }) => {
    const backend = sceneBackend();
    const { page, problems } = await openWithBackend(served.browser, backend, { width: 1180, height: 1500 });
    await openPage(page, open);
    await page.getByRole('heading', { level: 1, name: new RegExp(heading) }).waitFor();
    if (id === 'dashboard' || id === 'diagnostics') {
      backend.emit('transcript', {
        text: 'Das ist ein Probesatz aus dem Diktat.',
        language: 'de',
        metrics: dictationMetrics({ postProcessingMs: 640 }),
        nachbearbeitung: verlaufEintrag({ dauerMs: 640 }),
        inserted: false,
      });
      await page.getByText(id === 'dashboard' ? 'Nicht eingefügt' : 'Kein auffälliger Wert.').waitFor();
    }
    if (id === 'integrations') {
      await page.getByText('läuft (2)').waitFor();
      await page.waitForTimeout(800);
      await page.screenshot({ path: artifactPath('page-integrations-grid.png') });
      await page.getByRole('button', { name: 'Discord konfigurieren' }).click();
      await page.getByText('läuft (2)').waitFor();
    }
    // Let entry animations end before the picture is taken.
    await page.waitForTimeout(1600);
    await page.screenshot({ path: artifactPath(`page-${id}.png`), fullPage: true });
    await page.close();
    expect(problems).toEqual([]);
  });

  it('the consent dialog asks before the text goes out', async () => {
    const backend = createFakeBackend({ settings: setUp() });
    const { page, problems } = await openWithBackend(served.browser, backend);
    await openPage(page, { sidebar: 'KI' });
    await page.getByRole('switch', { name: 'Nachbearbeitung' }).click();
    await page.getByRole('dialog', { name: 'Der erkannte Text geht an Gemini' }).waitFor();
    await page.screenshot({ path: artifactPath('page-ai-consent.png') });
    await page.keyboard.press('Escape');
    await expect.poll(() => page.getByRole('dialog').count()).toBe(0);
    await page.close();
    expect(problems).toEqual([]);
  });
});
