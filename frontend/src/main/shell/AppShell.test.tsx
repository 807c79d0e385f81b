import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { emit, fakeBackend, settle } from '../../../tests/fake';
import { appStore } from '../../lib/appStore';
import { navStore } from '../../lib/navStore';
import type { Settings, UpdateInfo } from '../../lib/types';
import { ipcError } from '../../testing/fakeBackend';
import { addon, APP_INFO, defaultSettings } from '../../testing/records';
import { AppShell } from './AppShell';

function showShell(change: Partial<ReturnType<typeof appStore.getState>> = {}) {
  appStore.setState({ ready: true, settings: defaultSettings(), appInfo: APP_INFO, ...change });
  render(<AppShell />);
}

const update = (version: string): UpdateInfo => ({
  available: true,
  currentVersion: '0.1.6',
  version,
  notes: null,
  date: null,
  sizeBytes: 1_610_612_736,
});

const withPostProcessing = (s: Settings): Settings => ({
  ...s,
  mode: 'ai_enhanced',
  gemini: { ...s.gemini, enabled: true },
});

/** Post-processing on, a kept dictation, and the rework panel opened. */
async function openRework() {
  const backend = fakeBackend();
  backend.keepLastDictation(true);
  showShell({ settings: withPostProcessing(defaultSettings()) });
  await settle();
  await userEvent.click(screen.getByRole('button', { name: 'Letztes Diktat nachbessern' }));
  return backend;
}

describe('sidebar', () => {
  it('lists the groups without the diagnostics page, which the version link opens', async () => {
    fakeBackend();
    showShell();
    const nav = screen.getByRole('navigation', { name: 'Bereiche' });
    expect(within(nav).queryByRole('button', { name: 'Diagnose' })).not.toBeInTheDocument();
    for (const title of ['Diktat', 'Erweitern', 'Anwendung']) expect(within(nav).getByText(title)).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Dashboard' })).toHaveAttribute('aria-current', 'page');

    await userEvent.click(screen.getByTitle('Diagnose öffnen'));
    expect(navStore.getState().page).toBe('diagnostics');
    expect(screen.getByRole('heading', { name: 'Diagnose' })).toBeInTheDocument();
    expect(screen.queryByTestId('position-marker')).not.toBeInTheDocument();
    expect(screen.queryByRole('button', { current: 'page' })).not.toBeInTheDocument();
  });

  it('lists enabled add-ons with a page and dims those that do not run', async () => {
    fakeBackend();
    showShell({
      addons: [
        addon('notizen', 'Notizen', { view: { label: 'Meine Notizen', empty: null } }),
        addon('zaehler', 'Zähler', { running: false }),
        addon('aus', 'Ausgeschaltet', { enabled: false }),
        addon('ohne', 'Ohne Seite', { view: null }),
      ],
    });
    expect(screen.getByText('Add-ons')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Meine Notizen' })).toHaveAttribute('title', 'Meine Notizen · Notizen');
    const stopped = screen.getByRole('button', { name: 'Zähler' });
    expect(stopped).toHaveAttribute('title', 'Zähler läuft nicht');
    expect(stopped).toHaveClass('opacity-55');
    expect(screen.queryByText('Ausgeschaltet')).not.toBeInTheDocument();
    expect(screen.queryByText('Ohne Seite')).not.toBeInTheDocument();
  });

  it('has no add-on group without add-on pages', () => {
    fakeBackend();
    showShell({ addons: [addon('aus', 'Aus', { enabled: false })] });
    expect(screen.queryByText('Add-ons')).not.toBeInTheDocument();
  });
});

describe('update notice', () => {
  it('hides a dismissed version, saves the choice and shows a newer one', async () => {
    const backend = fakeBackend();
    showShell({ updateInfo: update('0.1.7') });
    expect(screen.getByText('Neue Fassung').parentElement).toHaveAttribute('title', 'v0.1.7 · 1.5 GB');

    await userEvent.click(screen.getByRole('button', { name: 'Hinweis auf diese Fassung ausblenden' }));
    expect(screen.queryByText('Neue Fassung')).not.toBeInTheDocument();
    expect(backend.callsOf('save_settings').at(-1)!.args).toMatchObject({ settings: { general: { dismissedUpdate: '0.1.7' } } });

    act(() => appStore.setUpdateInfo(update('0.1.8')));
    expect(screen.getByText('v0.1.8')).toBeInTheDocument();
  });

  it('stays hidden for the version dismissed in an earlier run', () => {
    fakeBackend();
    const settings = defaultSettings();
    settings.general.dismissedUpdate = '0.1.7';
    showShell({ settings, updateInfo: update('0.1.7') });
    expect(screen.queryByText('Neue Fassung')).not.toBeInTheDocument();
  });

  it('shows a failed installation as a recoverable error', async () => {
    const backend = fakeBackend();
    backend.fail('install_update', ipcError('update_busy', 'Während eines Diktats kann nicht aktualisiert werden.'));
    showShell({ updateInfo: update('0.1.7') });
    await userEvent.click(screen.getByRole('button', { name: 'Laden' }));
    await settle();
    expect(appStore.getState().error).toEqual({
      kind: 'update_busy',
      message: 'Während eines Diktats kann nicht aktualisiert werden.',
      hint: null,
      recoverable: true,
    });
    expect(screen.getByRole('alert')).toHaveClass('karte-hinweis');
    expect(screen.getByRole('button', { name: 'Laden' })).toBeEnabled();
  });
});

describe('error banner and status card', () => {
  it('shows the latest error until it is closed', async () => {
    fakeBackend();
    showShell({ error: ipcError('config_write', 'Die Datei liess sich nicht schreiben.', 'Prüfe die Rechte.') });
    const banner = screen.getByRole('alert');
    expect(banner).toHaveClass('karte-fehler');
    expect(banner).toHaveTextContent('Prüfe die Rechte.');
    await userEvent.click(screen.getByRole('button', { name: 'Meldung schliessen' }));
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
  });

  it('names the state and the dictation combination', () => {
    fakeBackend();
    showShell({ sessionState: 'error' });
    const status = screen.getAllByRole('status')[0];
    expect(within(status).getByText('Fehler')).toHaveClass('text-rose-400');
    expect(status).toHaveTextContent('Strg+Superzum Sprechen');
  });
});

describe('rework entry', () => {
  it('is absent while post-processing is off', async () => {
    const backend = fakeBackend();
    backend.keepLastDictation(true);
    showShell();
    await settle();
    expect(screen.queryByText('Letztes Diktat nachbessern')).not.toBeInTheDocument();
  });

  it('reworks the kept dictation and copies an accepted result', async () => {
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const backend = await openRework();
    const dialog = screen.getByRole('dialog', { name: 'Letztes Diktat nachbessern' });
    expect(dialog).toHaveTextContent('Vom Rohtext aus, nicht vom Ergebnis — es ging an notepad.exe.');
    expect(within(dialog).getByRole('button', { name: 'Ausführen' })).toBeDisabled();

    await userEvent.type(within(dialog).getByLabelText('Anweisung'), 'auf Englisch{Enter}');
    await settle();
    expect(backend.callsOf('nachbessern').at(-1)!.args).toEqual({ auftrag: 'Befehl', anweisung: 'auf Englisch' });
    expect(writeText).toHaveBeenCalledWith('Nachgebessert (Befehl)');
    expect(dialog).toHaveTextContent('In der Zwischenablage — Strg+V in notepad.exe');
  });

  it.each([
    ['an accepted result it could copy', 'übernommen', true, 'In der Zwischenablage — Strg+V in notepad.exe'],
    ['an accepted result it could not copy', 'übernommen', false, 'Fertig — von hier kopieren'],
    ['a rejected result', 'verworfen', true, 'Nicht übernommen: zu lang — unten steht der Rohtext.'],
  ])('reports %s', async (_, ergebnis, copies, line) => {
    const writeText = copies ? vi.fn().mockResolvedValue(undefined) : vi.fn().mockRejectedValue(new Error('verweigert'));
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const backend = await openRework();
    backend.respond('nachbessern', () => ({ text: 'Roh', ergebnis, grund: 'zu lang', ziel: 'notepad.exe' }));
    await userEvent.click(screen.getByRole('button', { name: 'Als Text' }));
    await settle();
    expect(backend.callsOf('nachbessern')[0].args).toEqual({ auftrag: 'Korrektur', anweisung: null });
    expect(screen.getByRole('dialog')).toHaveTextContent(line);
    expect(writeText).toHaveBeenCalledTimes(ergebnis === 'übernommen' ? 1 : 0);
  });

  it('shows a failed rework in the panel', async () => {
    const backend = await openRework();
    backend.keepLastDictation(false);
    await userEvent.click(screen.getByRole('button', { name: 'Als Auftrag' }));
    await settle();
    expect(screen.getByRole('dialog')).toHaveTextContent('Es liegt kein Diktat zum Nachbessern vor');
  });

  it('stays away after "Rohtext vergessen" until the next transcript', async () => {
    const backend = await openRework();
    await userEvent.click(screen.getByRole('button', { name: 'Rohtext vergessen' }));
    expect(screen.queryByText('Letztes Diktat nachbessern')).not.toBeInTheDocument();
    expect(backend.callsOf('letztes_diktat_vergessen')).toHaveLength(1);

    backend.keepLastDictation(true);
    act(() => appStore.setLastTranscript({ text: 'Neu', language: 'de', metrics: null, nachbearbeitung: null, inserted: true }));
    await settle();
    expect(screen.getByRole('button', { name: 'Letztes Diktat nachbessern' })).toHaveAttribute('aria-expanded', 'false');
  });
});

describe('add-on page', () => {
  it('shows the problem of an add-on that does not run, with reload disabled', async () => {
    const backend = fakeBackend();
    showShell({ addons: [addon('zaehler', 'Zähler', { running: false, problem: 'Das Programm fehlt.' })] });
    act(() => navStore.setPage('addon:zaehler'));
    await settle();
    expect(screen.getByText('Das Programm fehlt.')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Neu laden' })).toBeDisabled();
    expect(screen.getByText('Eine Seite des Add-ons Zähler.')).toBeInTheDocument();
    expect(backend.callsOf('addon_view')).toHaveLength(1);
  });

  it('runs actions with the item id and turns into a notice when the add-on is removed', async () => {
    const backend = fakeBackend();
    const notizen = addon('notizen', 'Notizen');
    backend.setAddons([notizen]);
    showShell({ addons: [notizen] });
    act(() => navStore.setPage('addon:notizen'));
    await settle();
    await userEvent.click(screen.getByRole('button', { name: 'Kopieren' }));
    await settle();
    expect(backend.callsOf('addon_view_action').at(-1)!.args).toEqual({ id: 'notizen', action: 'kopieren', item: 'eintrag-1' });
    await userEvent.click(screen.getByRole('button', { name: 'Alles löschen' }));
    expect(backend.callsOf('addon_view_action').at(-1)!.args).toEqual({ id: 'notizen', action: 'leeren', item: null });

    act(() => appStore.setAddons([]));
    expect(screen.getByRole('heading', { name: 'Diese Seite gibt es nicht mehr' })).toBeInTheDocument();
  });

  it('shows what the add-on sends as text, never as markup', async () => {
    const backend = fakeBackend();
    backend.respond('addon_view', () => ({
      note: '<b>Hinweis</b>',
      items: [
        {
          id: '1',
          title: '<i>Titel</i>',
          text: '<img src="x" onerror="alert(1)">',
          meta: '<u>vorhin</u>',
          actions: [{ id: 'a', label: '<script>x()</script>', danger: false, icon: null }],
        },
      ],
      actions: [],
    }));
    showShell({ addons: [addon('notizen', 'Notizen')] });
    act(() => navStore.setPage('addon:notizen'));
    await settle();
    const main = screen.getByRole('main');
    for (const text of ['<b>Hinweis</b>', '<i>Titel</i>', '<img src="x" onerror="alert(1)">', '<u>vorhin</u>']) {
      expect(within(main).getByText(text)).toBeInTheDocument();
    }
    expect(within(main).getByRole('button', { name: '<script>x()</script>' })).toBeInTheDocument();
    expect(main.querySelector('img, b, i, u, script')).toBeNull();
  });

  it('shows a failed page load as a note', async () => {
    const backend = fakeBackend();
    backend.fail('addon_view', ipcError('addon', 'Die Seite des Add-ons ist fehlerhaft: items'));
    showShell({ addons: [addon('notizen', 'Notizen')] });
    act(() => navStore.setPage('addon:notizen'));
    await settle();
    expect(screen.getByText('Die Seite des Add-ons ist fehlerhaft: items')).toBeInTheDocument();
  });
});

describe('page routing', () => {
  it.each([
    ['Stimme', 'Das Mikrofon und wann eine Aufnahme endet.'],
    ['Modelle', 'Rechenpfad dieser Fassung: CPU'],
    ['Einstellungen', 'Name, Startverhalten und Benachrichtigungen.'],
  ])('shows the real %s page', async (label, description) => {
    fakeBackend();
    showShell();
    await userEvent.click(screen.getByRole('button', { name: label }));
    await settle();
    expect(screen.getByRole('heading', { level: 1, name: label })).toBeInTheDocument();
    expect(screen.getByText(description)).toBeInTheDocument();
    expect(screen.queryByText('Noch nicht gestaltet.')).not.toBeInTheDocument();
    expect(screen.getByRole('button', { name: label })).toHaveAttribute('aria-current', 'page');
  });
});

describe('events reach the shell', () => {
  it('follows state changes in the status card', async () => {
    const backend = fakeBackend();
    showShell();
    const end = await appStore.initialize();
    await emit(backend, 'state_changed', 'post_processing');
    expect(screen.getAllByRole('status')[0]).toHaveTextContent('Verfeinere');
    end();
  });
});

describe('title bar', () => {
  it('sends the window operations of the main window and drags from its empty parts', async () => {
    const backend = fakeBackend();
    showShell();
    await userEvent.click(screen.getByRole('button', { name: 'Minimieren' }));
    await userEvent.click(screen.getByRole('button', { name: 'Maximieren' }));
    await userEvent.click(screen.getByRole('button', { name: 'Schliessen' }));
    const bar = screen.getByRole('button', { name: 'Minimieren' }).closest('[data-drag-region]')!;
    fireEvent.mouseDown(bar, { button: 0, detail: 1 });
    fireEvent.mouseDown(bar, { button: 0, detail: 2 });
    fireEvent.mouseDown(bar, { button: 2, detail: 1 });
    expect(backend.calls.filter((c) => c.cmd.startsWith('plugin:'))).toEqual(
      ['minimize', 'toggle_maximize', 'close', 'start_dragging', 'internal_toggle_maximize'].map((name) => ({
        cmd: `plugin:window|${name}`,
        args: { label: 'main' },
      })),
    );
  });
});
