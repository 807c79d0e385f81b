// The first-run road in Chromium: the guide, the preparing screen and the
// pages a new user needs first, each shot at the main window's size and at
// its minimum size.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { createFakeBackend } from '../../src/testing/fakeBackend';
import { createPreviewBackend } from '../../src/testing/preview';
import { whisperModels } from '../../src/testing/records';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { artifactPath, DIST, launchChromium, openWithBackend, serveDist } from './harness';

const SIZES = [
  { name: 'gross', width: 1180, height: 760 },
  { name: 'klein', width: 940, height: 700 },
];

let server: Awaited<ReturnType<typeof serveDist>>;
let browser: Browser;

beforeAll(async () => {
  server = await serveDist();
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

async function shoot(page: Page, name: string) {
  for (const size of SIZES) {
    await page.setViewportSize({ width: size.width, height: size.height });
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    await page.screenshot({ path: artifactPath(`${name}-${size.name}.png`) });
  }
}

describe('first-run road in Chromium', () => {
  it('loads the voice-bar module on the main page, which shows the bar in the guide', () => {
    const main = readFileSync(join(DIST, 'index.html'), 'utf8');
    expect(main).toMatch(/<link rel="modulepreload"[^>]*href="\/assets\/bar-[^"]+\.js"/);
  });

  it('walks the guide, downloads a model and ends on the preparing screen', async () => {
    const backend = createFakeBackend();
    backend.respond('download_model', () => new Promise(() => {}));
    const { page, problems } = await openWithBackend(browser, backend);
    await page.goto(`${server.origin}/index.html`);
    await page.getByRole('heading', { name: 'Willkommen bei Zarvo Dedev' }).waitFor();
    await page.getByRole('textbox', { name: 'Wie sollen wir dich ansprechen?' }).fill('Alex');
    await shoot(page, 'onboarding-name');
    await page.keyboard.press('Enter');
    await page.getByRole('heading', { name: 'Schön, dich zu treffen, Alex. Welches Mikrofon?' }).waitFor();
    backend.emit('monitor_level', 0.8);
    await shoot(page, 'onboarding-mikrofon');
    await page.getByRole('button', { name: 'Weiter' }).click();
    await page.getByRole('heading', { name: 'Modell wählen' }).waitFor();
    await page.getByRole('radio', { name: /Large v3 Turbo \(Q5\)/ }).click();
    await expect.poll(() => backend.callsOf('download_model').length).toBe(1);
    backend.emit('model_progress', { modelId: 'large-v3-turbo-q5_0', phase: 'downloading', doneBytes: 200_000_000, totalBytes: 574_041_195 });
    await page.getByText('191 MB / 547 MB').waitFor();
    await shoot(page, 'onboarding-modell');
    await page.getByRole('button', { name: 'Weiter' }).click();
    await page.getByRole('heading', { name: 'Probier die Tastenkombination' }).waitFor();
    await shoot(page, 'onboarding-tastenkombination');
    await page.getByRole('button', { name: 'Überspringen' }).click();
    await page.getByRole('heading', { name: 'Mithelfen?' }).waitFor();
    await shoot(page, 'onboarding-mithelfen');
    await page.getByRole('button', { name: 'Weiter' }).click();
    await page.getByRole('heading', { name: 'Fertig, Alex.' }).waitFor();
    await shoot(page, 'onboarding-fertig');
    await page.getByRole('button', { name: 'Zarvo Dedev öffnen' }).click();
    await page.getByRole('heading', { name: 'Gleich geht es los, Alex' }).waitFor();
    await shoot(page, 'vorbereitung');
    await page.getByRole('button', { name: 'Trotzdem öffnen' }).click();
    await page.getByRole('navigation', { name: 'Bereiche' }).waitFor();
    expect(problems).toEqual([]);
  });

  it('shows the models, voice and settings pages with their tabs', async () => {
    const backend = createPreviewBackend();
    const [q5, q8, f16] = whisperModels();
    backend.respond('get_models', () => [{ ...q5, state: 'ready' }, { ...q8, state: 'partial' }, { ...f16, state: 'unverified' }]);
    const { page, problems } = await openWithBackend(browser, backend);
    await page.goto(`${server.origin}/index.html`);
    await page.getByRole('navigation', { name: 'Bereiche' }).waitFor();

    // The update notice keeps the whole version readable in the narrow sidebar.
    await page.getByText('v0.1.7').waitFor();
    for (const size of SIZES) {
      await page.setViewportSize({ width: size.width, height: size.height });
      const notice = page.locator('[title^="v0.1.7"]');
      expect(await notice.evaluate((e) => e.scrollWidth <= e.clientWidth)).toBe(true);
      expect(await page.getByText('v0.1.7').evaluate((e) => e.scrollWidth <= e.clientWidth)).toBe(true);
    }

    await page.getByRole('button', { name: 'Modelle', exact: true }).click();
    await page.getByRole('heading', { name: 'Modell und Rechenpfad' }).waitFor();
    await page.getByText(/^Empfohlen/).waitFor();
    await shoot(page, 'seite-modelle');
    // The range thumb takes the page's own style.
    const thumb = await page.getByRole('slider', { name: 'Threads' }).evaluate((e) => getComputedStyle(e).appearance);
    expect(thumb).toBe('none');

    await page.getByRole('button', { name: 'Stimme' }).click();
    await page.getByRole('heading', { name: 'Stimme', level: 1 }).waitFor();
    await page.getByRole('button', { name: 'Prüfen' }).click();
    backend.emit('monitor_level', 0.93);
    await shoot(page, 'seite-stimme');
    await page.getByRole('button', { name: 'Klang' }).click();
    await page.getByRole('listbox', { name: 'Klang' }).waitFor();
    await shoot(page, 'seite-stimme-klang');
    await page.keyboard.press('Escape');

    await page.getByRole('button', { name: 'Einstellungen', exact: true }).click();
    for (const [tab, file] of [
      ['Allgemein', 'allgemein'],
      ['Tastenkombinationen', 'tasten'],
      ['Datenschutz', 'datenschutz'],
      ['Wartung', 'wartung'],
    ]) {
      await page.getByRole('tab', { name: tab }).click();
      await page.getByRole('tabpanel', { name: tab }).waitFor();
      await shoot(page, `seite-einstellungen-${file}`);
    }
    await page.getByRole('button', { name: 'Protokoll senden' }).click();
    await page.getByRole('dialog', { name: 'Protokoll an den Support senden' }).waitFor();
    await shoot(page, 'seite-einstellungen-protokoll');
    await page.keyboard.press('Escape');

    // The rework panel's input shows its whole placeholder.
    await page.getByRole('button', { name: 'Letztes Diktat nachbessern' }).click();
    await page.getByRole('textbox', { name: 'Anweisung' }).waitFor();
    expect(
      await page.getByRole('textbox', { name: 'Anweisung' }).evaluate((input) => {
        const field = input as HTMLInputElement;
        const probe = document.createElement('span');
        const style = getComputedStyle(field);
        probe.style.font = style.font;
        probe.style.position = 'fixed';
        probe.textContent = field.placeholder;
        document.body.append(probe);
        const needed = probe.getBoundingClientRect().width;
        probe.remove();
        return needed <= field.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      }),
    ).toBe(true);
    await shoot(page, 'nachbessern');
    expect(problems).toEqual([]);
  });
});
