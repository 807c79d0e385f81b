// Dashboard, appearance, diagnostics, AI and integrations pages against the
// fake back end: each opens from the sidebar without a console error, and its
// screenshot is kept for a look.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { createFakeBackend } from '../../src/testing/fakeBackend';
import type { Settings } from '../../src/lib/types';
import { addon, dictationMetrics, usageSummary, verlaufEintrag, whisperModels } from '../../src/testing/records';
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

// The endless motion of the main window: what it animates, and that it holds
// its frame while nobody looks, except where it shows a live state.
describe('endless motion in Chromium', () => {
  const localDay = (date: Date) =>
    `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`;

  type Running = { name: string; iterations: number; properties: string[]; filter: string; shadow: string; state: string; time: number };
  const endless = (page: Page) =>
    page.evaluate((): Running[] =>
      document
        .getAnimations()
        .filter((a): a is CSSAnimation => a instanceof CSSAnimation)
        .filter((a) => a.effect?.getTiming().iterations === Infinity)
        .map((a) => {
          const effect = a.effect as KeyframeEffect;
          const target = getComputedStyle(effect.target as Element, effect.pseudoElement);
          const properties = effect.getKeyframes().flatMap((k) => Object.keys(k));
          return {
            name: a.animationName,
            iterations: effect.getTiming().iterations as number,
            properties: [...new Set(properties)].filter((p) => !['offset', 'computedOffset', 'easing', 'composite'].includes(p)).sort(),
            filter: target.filter,
            shadow: target.boxShadow,
            state: a.playState,
            time: Number(a.currentTime),
          };
        }),
    );
  const setLooking = (page: Page, looking: boolean) =>
    page.evaluate((on) => (on ? document.documentElement.removeAttribute('data-ruhe') : document.documentElement.setAttribute('data-ruhe', 'an')), looking);

  it('the dashboard animates transform and opacity alone, and rests on its frame while nobody looks', async () => {
    const backend = sceneBackend();
    const today = new Date();
    const monday = new Date(today);
    monday.setDate(today.getDate() - ((today.getDay() + 6) % 7));
    const week = Array.from({ length: 7 }, (_, i) => {
      const day = new Date(monday);
      day.setDate(monday.getDate() + i);
      return { date: localDay(day), words: localDay(day) === localDay(today) ? 120 : 60 };
    });
    backend.respond('get_usage_stats', () => ({ ...usageSummary(), week, wordsToday: 120, streakDays: 3 }));
    const { page, problems } = await openWithBackend(served.browser, backend);
    await openPage(page, { sidebar: 'Dashboard' });
    await page.getByRole('heading', { level: 1, name: /, Alex$/ }).waitFor();
    await page.waitForTimeout(1600);

    const running = await endless(page);
    expect(running.map((a) => a.name).sort()).toEqual(['flamme-flackern', 'flugbahn-schweben', 'heute-schein']);
    for (const animation of running) {
      expect(['opacity', 'transform']).toEqual(expect.arrayContaining(animation.properties));
      expect([animation.name, animation.filter, animation.state]).toEqual([animation.name, 'none', 'running']);
      // The glow's shadow is drawn once on its own layer; only its opacity changes.
      if (animation.name !== 'heute-schein') expect([animation.name, animation.shadow]).toEqual([animation.name, 'none']);
    }
    await page.screenshot({ path: artifactPath('page-dashboard-motion.png') });

    await setLooking(page, false);
    // The pause takes hold with the next frame.
    await page.waitForTimeout(100);
    const held = await endless(page);
    await page.waitForTimeout(400);
    const later = await endless(page);
    expect(later.map((a) => a.state)).toEqual(held.map(() => 'paused'));
    expect(later.map((a) => a.time)).toEqual(held.map((a) => a.time));
    await setLooking(page, true);
    expect((await endless(page)).map((a) => a.state)).toEqual(held.map(() => 'running'));

    // With motion off nothing runs endlessly.
    await page.evaluate(() => document.documentElement.setAttribute('data-bewegung', 'aus'));
    expect(await endless(page)).toEqual([]);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('the listening dot keeps breathing while nobody looks', async () => {
    const { page, problems } = await openWithBackend(served.browser, sceneBackend());
    await openPage(page, { sidebar: 'Stimme' });
    await page.getByRole('button', { name: 'Prüfen' }).click();
    await page.getByRole('button', { name: 'Beenden' }).waitFor();
    await setLooking(page, false);
    const dot = (await endless(page)).filter((a) => a.name === 'breathe');
    expect(dot.map((a) => [a.state, a.properties])).toEqual([['running', ['opacity', 'transform']]]);
    expect(problems).toEqual([]);
    await page.close();
  });

  // The large bar preview of the appearance page steps about 15 times a
  // second for as long as someone looks: each step may only clip its bars and
  // brighten its halo, never move or resize anything nor redraw a shadow; the
  // three small samples hold a still frame.
  it('the appearance preview clips its bars alone, and holds them while nobody looks', async () => {
    const { page, problems } = await openWithBackend(served.browser, sceneBackend());
    await openPage(page, { sidebar: 'Darstellung' });
    await page.getByRole('heading', { level: 1, name: 'Darstellung' }).waitFor();
    const frame = () =>
      page.evaluate(() =>
        [...document.querySelectorAll<HTMLElement>('[data-testid="wave"] > span, [data-testid="halo"]')].map((element) => {
          const style = getComputedStyle(element);
          const pills = [...document.querySelectorAll('[data-bar-style]')];
          return {
            pill: pills.indexOf(element.closest('[data-bar-style]')!),
            layout: `${element.offsetWidth}x${element.offsetHeight}`,
            drawn: `${style.clipPath} ${style.opacity}`,
            transform: style.transform,
            transition: style.transitionDuration,
            shadow: style.boxShadow,
            filter: getComputedStyle(element.parentElement!).filter,
          };
        }),
      );
    await page.waitForTimeout(400);
    const first = await frame();
    await page.waitForTimeout(300);
    const second = await frame();
    // 18 bars in the large preview, 9, 9 and 7 in the samples, and their four halos.
    expect(first).toHaveLength(18 + 9 + 9 + 7 + 4);
    expect(second.map((f) => [f.layout, f.transform])).toEqual(first.map((f) => [f.layout, f.transform]));
    const moved = (pill: number) => second.filter((f, i) => f.pill === pill && f.drawn !== first[i].drawn).length;
    expect(moved(0)).toBeGreaterThan(9);
    expect([1, 2, 3].map(moved)).toEqual([0, 0, 0]);
    for (const each of second) expect([each.transition, each.shadow, each.filter]).toEqual(['0s', 'none', 'none']);
    await page.locator('[data-bar-style]').first().screenshot({ path: artifactPath('appearance-preview.png') });
    await page.getByRole('radiogroup', { name: 'Stil' }).screenshot({ path: artifactPath('appearance-samples.png') });

    // The window loses the focus and the pointer's look runs out: the previews hold the frame they are in.
    await page.evaluate(() => {
      document.hasFocus = () => false;
      window.dispatchEvent(new Event('blur'));
    });
    await page.waitForFunction(() => document.documentElement.getAttribute('data-ruhe') === 'an');
    const held = await frame();
    await page.waitForTimeout(300);
    expect((await frame()).map((f) => f.drawn)).toEqual(held.map((f) => f.drawn));
    expect(problems).toEqual([]);
    await page.close();
  });
});
