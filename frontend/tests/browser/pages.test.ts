import { describe, expect, it } from 'vitest';
import { createFakeBackend } from '../../src/testing/fakeBackend';
import { createPreviewBackend } from '../../src/testing/preview';
import type { Rechteck } from '../../src/lib/types';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { artifactPath, DIST, openWithBackend, servedPages } from './harness';

const served = servedPages();

describe('built pages in Chromium', () => {
  it('renders the main window without console errors', async () => {
    const backend = createPreviewBackend();
    const { page, problems } = await openWithBackend(served.browser, backend);
    await page.goto(`${served.origin}/index.html`);

    await page.getByRole('navigation', { name: 'Bereiche' }).waitFor();
    await page.getByText('Neue Fassung').waitFor();
    await expect(page.getByRole('status').first().textContent()).resolves.toContain('Bereit');

    backend.emit('state_changed', 'recording');
    await page.getByText('Höre zu').waitFor();
    backend.emit('state_changed', 'idle');
    await page.getByRole('button', { name: /Notizen/ }).click();
    await page.getByText('Beispieltext aus dem Add-on.').waitFor();

    await page.screenshot({ path: artifactPath('main-window.png') });

    // The glass switch flattens plain cards; an error card keeps its own tint.
    backend.emit('error', { kind: 'config_write', message: 'Nicht gespeichert', hint: null, recoverable: false });
    await page.getByRole('alert').waitFor();
    const surfaces = () =>
      page.evaluate(() =>
        ['[role=status].karte', '[role=alert]'].map((selector) => {
          const style = getComputedStyle(document.querySelector(selector)!);
          return { image: style.backgroundImage, color: style.backgroundColor, shadow: style.boxShadow };
        }),
      );
    const [glassCard, glassAlert] = await surfaces();
    expect(glassCard.image).toContain('linear-gradient');
    await page.evaluate(() => document.documentElement.setAttribute('data-glas', 'aus'));
    const [flatCard, flatAlert] = await surfaces();
    expect(flatCard).toEqual({ image: 'none', color: 'rgba(255, 255, 255, 0.035)', shadow: 'none' });
    expect(flatAlert).toEqual(glassAlert);

    expect(problems).toEqual([]);
  });

  it('opens the edit card for a request and drops it on Escape', async () => {
    const backend = createFakeBackend();
    const { page, problems } = await openWithBackend(served.browser, backend, { width: 300, height: 196 });
    await page.goto(`${served.origin}/bearbeiten.html`);
    // The page shows nothing before its first request; send it until the page has subscribed.
    const dialog = page.getByRole('dialog', { name: 'Bearbeiten' });
    await expect
      .poll(async () => {
        backend.emit('bearbeiten_geoeffnet', { zeichen: 1234, ziel: 'WINWORD.EXE' });
        return dialog.count();
      })
      .toBe(1);
    await page.screenshot({ path: artifactPath('bearbeiten.png') });
    await page.getByRole('button', { name: 'Übersetzen' }).click();
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Kürzen' }).waitFor();
    await page.keyboard.press('Escape');
    await expect.poll(() => backend.callsOf('bearbeiten_abbrechen').length).toBe(1);
    expect(problems).toEqual([]);
  });

  it('ships no part of the fake back end', () => {
    const built = readdirSync(join(DIST, 'assets')).map((name) => readFileSync(join(DIST, 'assets', name), 'latin1'));
    expect(built.filter((text) => text.includes('Testprozessor') || text.includes('installInPage'))).toEqual([]);
  });

  it('shrinks the voice bar and its reported click zone with the scale', async () => {
    const zoneAt = async (barScale: number) => {
      const backend = createFakeBackend({ settings: (s) => ({ ...s, appearance: { ...s.appearance, barScale } }) });
      backend.respond('get_session_state', () => 'recording');
      const { page, problems } = await openWithBackend(served.browser, backend, { width: 520, height: 110 });
      await page.goto(`${served.origin}/voicebar.html`);
      await page.getByRole('button', { name: 'Fertig' }).waitFor();
      // The appearance arrives after the first render: wait for its answer, then for two frames.
      await expect.poll(() => backend.callsOf('get_settings').length).toBeGreaterThan(0);
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      await expect.poll(() => backend.callsOf('set_voicebar_klickzone').length).toBeGreaterThan(0);
      const calls = backend.callsOf('set_voicebar_klickzone');
      if (barScale === 100) await page.screenshot({ path: artifactPath('voicebar.png') });
      await page.close();
      expect(problems).toEqual([]);
      return calls.at(-1)!.args.rechteck as Rechteck;
    };

    const full = await zoneAt(100);
    const small = await zoneAt(70);
    expect(full.w).toBeGreaterThan(40);
    // Widened by 4 px on each side around a box that shrinks to 70 %; whole pixels round outwards.
    expect(Math.abs(small.w - 8 - (full.w - 8) * 0.7)).toBeLessThanOrEqual(2);
    expect(Math.abs(small.h - 8 - (full.h - 8) * 0.7)).toBeLessThanOrEqual(2);
  });
});
