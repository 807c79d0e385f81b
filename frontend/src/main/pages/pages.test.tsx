import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { emit, fakeBackend, settle } from '../../../tests/fake';
import { appStore } from '../../lib/appStore';
import { navStore } from '../../lib/navStore';
import type { Settings } from '../../lib/types';
import { ipcError } from '../../testing/fakeBackend';
import { APP_INFO, defaultSettings, whisperModels } from '../../testing/records';
import { useListenIn } from '../voice/listenIn';
import { ModelsPage } from './models/ModelsPage';
import { HotkeyCapture } from './settings/HotkeyCapture';
import { SettingsPage } from './settings/SettingsPage';
import { VoicePage } from './voice/VoicePage';

type Change = (s: Settings) => Settings;
const withSettings = (change: Change = (s) => s) => {
  const settings = change(defaultSettings());
  appStore.setState({ ready: true, settings, appInfo: APP_INFO, models: whisperModels() });
  return fakeBackend({ settings: change });
};
const savedSettings = (backend: ReturnType<typeof fakeBackend>) => backend.callsOf('save_settings').at(-1)!.args.settings as Settings;

afterEach(() => vi.useRealTimers());

describe('useListenIn', () => {
  function Probe({ device, on }: { device: string | null; on: boolean }) {
    useListenIn(device, on);
    return null;
  }

  it('sends a second stop after a start that answered late, so the late start cannot stay', async () => {
    const backend = fakeBackend();
    let answerStart: () => void = () => {};
    backend.respond('start_input_monitor', () => new Promise<null>((done) => (answerStart = () => done(null))));
    const { rerender } = render(<Probe device="Mikro" on />);
    await settle();
    rerender(<Probe device="Mikro" on={false} />);
    await settle();
    expect(backend.calls.map((c) => c.cmd)).toEqual(['start_input_monitor', 'stop_input_monitor']);
    answerStart();
    await settle();
    expect(backend.calls.map((c) => c.cmd)).toEqual(['start_input_monitor', 'stop_input_monitor', 'stop_input_monitor']);
  });

  it('leaves the monitor of the new device running when the start for the old one answers late', async () => {
    const backend = fakeBackend();
    const answers: (() => void)[] = [];
    backend.respond('start_input_monitor', () => new Promise<null>((done) => answers.push(() => done(null))));
    const { rerender } = render(<Probe device="A" on />);
    await settle();
    rerender(<Probe device="B" on />);
    await settle();
    answers.forEach((answer) => answer());
    await settle();
    expect(backend.calls.map((c) => [c.cmd, c.args.device])).toEqual([
      ['start_input_monitor', 'A'],
      ['stop_input_monitor', undefined],
      ['start_input_monitor', 'B'],
    ]);
  });

  it('moves the monitor to a new device with one stop in between', async () => {
    const backend = fakeBackend();
    const { rerender } = render(<Probe device="A" on />);
    await settle();
    rerender(<Probe device="B" on />);
    await settle();
    expect(backend.calls.map((c) => [c.cmd, c.args.device])).toEqual([
      ['start_input_monitor', 'A'],
      ['stop_input_monitor', undefined],
      ['start_input_monitor', 'B'],
    ]);
  });
});

describe('HotkeyCapture', () => {
  it('pauses the hook while it captures and commits the normalized combination', async () => {
    const backend = fakeBackend();
    backend.respond('validate_hotkey', ({ combo }) => ({ valid: true, normalized: `${String(combo)}`, error: null, warning: null }));
    const commit = vi.fn();
    render(<HotkeyCapture value="Ctrl+Win" onCommit={commit} />);
    await userEvent.click(screen.getByRole('button', { name: 'Tastenkombination ändern' }));
    await settle();
    expect(backend.callsOf('capture_hotkey')).toEqual([{ cmd: 'capture_hotkey', args: { active: true } }]);
    expect(screen.getByText('Tasten drücken …')).toBeInTheDocument();
    const outer = vi.fn();
    window.addEventListener('keydown', outer);
    fireEvent.keyDown(window, { code: 'ControlLeft', key: 'Control', ctrlKey: true });
    fireEvent.keyDown(window, { code: 'KeyK', key: 'k', ctrlKey: true, altKey: true });
    window.removeEventListener('keydown', outer);
    await settle();
    expect(outer).not.toHaveBeenCalled();
    expect(backend.callsOf('validate_hotkey')).toEqual([{ cmd: 'validate_hotkey', args: { combo: 'Ctrl+Alt+K' } }]);
    expect(commit).toHaveBeenCalledWith('Ctrl+Alt+K');
    expect(backend.callsOf('capture_hotkey').at(-1)!.args).toEqual({ active: false });
  });

  it('lets one capture run at a time and keeps the hook paused when a second field takes over', async () => {
    const backend = fakeBackend();
    backend.respond('validate_hotkey', ({ combo }) => ({ valid: true, normalized: `${String(combo)}`, error: null, warning: null }));
    const first = vi.fn();
    const second = vi.fn();
    render(
      <>
        <HotkeyCapture value="Ctrl+Win" onCommit={first} />
        <HotkeyCapture value="Alt+K" onCommit={second} />
      </>,
    );
    const [a, b] = screen.getAllByRole('button', { name: 'Tastenkombination ändern' });
    await userEvent.click(a);
    await settle();
    await userEvent.click(b);
    await settle();
    expect(screen.getAllByText('Tasten drücken …')).toHaveLength(1);
    fireEvent.keyDown(window, { code: 'KeyJ', key: 'j', ctrlKey: true, altKey: true });
    await settle();
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledWith('Ctrl+Alt+J');
    expect(backend.callsOf('capture_hotkey').map((c) => c.args.active)).toEqual([true, true, false]);
  });

  it('shows why nothing is captured when the hook cannot be paused, and an invalid combination unsaved', async () => {
    const backend = fakeBackend();
    backend.fail('capture_hotkey', 'nein');
    const commit = vi.fn();
    render(<HotkeyCapture value={null} onCommit={commit} onClear={() => {}} />);
    expect(screen.getByText('Nicht belegt')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Kombination entfernen' })).not.toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Tastenkombination ändern' }));
    await settle();
    expect(screen.getByText('Der Tastaturhook liess sich nicht anhalten.')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Tastenkombination ändern' })).toBeInTheDocument();

    backend.respond('capture_hotkey', () => null);
    backend.respond('validate_hotkey', () => ({ valid: false, normalized: null, error: 'Belegt von Windows.', warning: null }));
    await userEvent.click(screen.getByRole('button', { name: 'Tastenkombination ändern' }));
    await settle();
    fireEvent.keyDown(window, { code: 'F13' });
    await settle();
    expect(screen.getByText('Belegt von Windows.')).toBeInTheDocument();
    expect(commit).not.toHaveBeenCalled();
  });

  it('releases the hook when it goes away during a capture', async () => {
    const backend = fakeBackend();
    const { unmount } = render(<HotkeyCapture value="Ctrl+Win" onCommit={() => {}} />);
    await userEvent.click(screen.getByRole('button', { name: 'Tastenkombination ändern' }));
    await settle();
    unmount();
    await settle();
    expect(backend.callsOf('capture_hotkey').map((c) => c.args.active)).toEqual([true, false]);
  });
});

describe('SettingsPage', () => {
  it.each([
    ['tasten', 'Tastenkombinationen'],
    ['unbekannt', 'Allgemein'],
    [null, 'Allgemein'],
  ])('opens on the category %j with the tab %s', (kategorie, tab) => {
    withSettings();
    navStore.setPage('settings', kategorie);
    render(<SettingsPage />);
    expect(screen.getByRole('tab', { name: tab })).toHaveAttribute('aria-selected', 'true');
  });

  it('locks key suppression for a combination of modifiers only, and clears the toggle combination', async () => {
    const backend = withSettings();
    navStore.setPage('settings', 'tasten');
    render(<SettingsPage />);
    expect(screen.getByRole('switch', { name: 'Taste abfangen' })).toBeDisabled();
    expect(screen.getByText(/besteht nur aus Umschalttasten/)).toBeInTheDocument();
    await userEvent.click(screen.getAllByRole('button', { name: 'Kombination entfernen' })[0]);
    await settle();
    expect(savedSettings(backend).hotkey.toggle).toBeNull();
    expect(screen.getAllByRole('button', { name: 'Kombination entfernen' })).toHaveLength(1);
  });

  it('tells the way of the keys, and for the remote control the sway lines of the stored keys anew after a change', async () => {
    const backend = withSettings();
    const lines = (dictation: string) => [
      `bindsym --no-repeat ${dictation} exec zarvo_voice --diktat-start`,
      `bindsym --release ${dictation} exec zarvo_voice --diktat-stop`,
    ];
    backend.respond('get_hotkey_way', () => ({
      way: 'fernbedienung',
      portalRefusal: null,
      swayLines: lines('Ctrl+Super_L'),
      desktopCommands: ['zarvo_voice --diktat-umschalten'],
    }));
    navStore.setPage('settings', 'tasten');
    render(<SettingsPage />);
    await settle();
    expect(screen.getByText(/Über die Fernbedienung/)).toBeInTheDocument();
    expect(screen.getByLabelText('Zeilen für sway')).toHaveTextContent(lines('Ctrl+Super_L').join(' '));

    await userEvent.click(screen.getAllByRole('button', { name: 'Kombination entfernen' })[0]);
    await settle();
    expect(backend.callsOf('get_hotkey_way')).toHaveLength(2);
  });

  it('says "Kopiert" for a moment after the lines were copied', async () => {
    const backend = withSettings();
    backend.respond('get_hotkey_way', () => ({ way: 'fernbedienung', portalRefusal: null, swayLines: ['bindsym …'], desktopCommands: [] }));
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: async () => {} }, configurable: true });
    navStore.setPage('settings', 'tasten');
    render(<SettingsPage />);
    await settle();
    vi.useFakeTimers();
    fireEvent.click(screen.getByRole('button', { name: 'Zeilen kopieren' }));
    await act(async () => {});
    expect(screen.getByText('Kopiert')).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(2000));
    expect(screen.queryByText('Kopiert')).not.toBeInTheDocument();
  });

  it.each([
    ['x11', /Über X11/],
    ['portal', /Über das Portal des Desktops/],
  ])('names the way %s without sway lines', async (way, text) => {
    const backend = withSettings();
    backend.respond('get_hotkey_way', () => ({
      way,
      portalRefusal: null,
      swayLines: ['bindsym …'],
      desktopCommands: ['zarvo_voice --diktat-umschalten'],
    }));
    navStore.setPage('settings', 'tasten');
    render(<SettingsPage />);
    await settle();
    expect(screen.getByText(text)).toBeInTheDocument();
    expect(screen.queryByLabelText('Zeilen für sway')).not.toBeInTheDocument();
    expect(screen.queryByLabelText('Befehle für die Tastenkürzel des Desktops')).not.toBeInTheDocument();
  });

  it('enters the commands as GNOME shortcuts, shows them and takes them out again', async () => {
    const backend = withSettings();
    const entry = { name: 'Zarvo Dedev: Diktat umschalten', command: '/opt/z/zarvo_voice --diktat-umschalten', binding: '<Control><Alt>d' };
    let entered: (typeof entry)[] = [];
    backend.respond('get_hotkey_way', () => ({
      way: 'fernbedienung',
      portalRefusal: null,
      keyboardConsent: 'Zarvo Dedev tippt über das Fernsteuerungs-Portal des Desktops. Fragt der Desktop beim Start nach …',
      swayLines: [],
      desktopCommands: ['zarvo_voice --diktat-umschalten'],
    }));
    backend.respond('get_desktop_shortcuts', () => ({ available: true, entered }));
    backend.respond('set_desktop_shortcuts', ({ enter }) => {
      entered = enter ? [entry] : [];
      return { available: true, entered };
    });
    navStore.setPage('settings', 'tasten');
    render(<SettingsPage />);
    await settle();
    expect(screen.getByText(/Fragt der Desktop beim Start nach/)).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Als GNOME-Tastenkürzel eintragen' }));
    await settle();
    expect(screen.getByLabelText('Eingetragene GNOME-Tastenkürzel')).toHaveTextContent('<Control><Alt>d');
    expect(screen.getByLabelText('Eingetragene GNOME-Tastenkürzel')).toHaveTextContent(entry.command);
    await userEvent.click(screen.getByRole('button', { name: 'GNOME-Tastenkürzel entfernen' }));
    await settle();
    expect(screen.queryByLabelText('Eingetragene GNOME-Tastenkürzel')).not.toBeInTheDocument();
    expect(backend.callsOf('set_desktop_shortcuts').map((c) => c.args)).toEqual([{ enter: true }, { enter: false }]);
  });

  it('says why the keys left a refusing portal, with the commands to bind', async () => {
    const backend = withSettings();
    const program = '"/home/a/Zarvo Dedev/zarvo_voice"';
    backend.respond('get_hotkey_way', () => ({
      way: 'fernbedienung',
      portalRefusal: 'Die Tastenkürzel wurden im Dialog des Desktops abgelehnt (BindShortcuts)',
      swayLines: [`bindsym --no-repeat Ctrl+Super_L exec ${program} --diktat-start`],
      desktopCommands: [`${program} --diktat-umschalten`, `${program} --bearbeiten`],
    }));
    navStore.setPage('settings', 'tasten');
    render(<SettingsPage />);
    await settle();
    expect(
      screen.getByText(/Über die Fernbedienung: das Portal des Desktops hat die Tastenkürzel nicht gebunden — Die Tastenkürzel wurden im Dialog des Desktops abgelehnt/),
    ).toBeInTheDocument();
    expect(screen.getByText(/Beim nächsten Start fragt der Desktop erneut/)).toBeInTheDocument();
    expect(screen.getByLabelText('Befehle für die Tastenkürzel des Desktops')).toHaveTextContent(
      `${program} --diktat-umschalten ${program} --bearbeiten`,
    );
    expect(screen.getByLabelText('Zeilen für sway')).toHaveTextContent(program);
  });

  it('says beside the insertion why every text is typed where pasting is not possible, and keeps the stored method', async () => {
    const backend = withSettings();
    const pasting = render(<SettingsPage />);
    await settle();
    expect(screen.queryByText('Durch Tippen')).not.toBeInTheDocument();
    pasting.unmount();

    backend.respond('get_insertion_way', () => ({
      paste: false,
      hint: 'In dieser Sitzung wird jeder Text getippt: Der Wayland-Compositor lässt kein Programm an die Zwischenablage.',
      target: true,
      targetHint: null,
      edit: false,
      editHint: 'Die Bearbeiten-Taste ist aus: Ohne Zwischenablage lässt sich die Markierung nicht lesen.',
    }));
    render(<SettingsPage />);
    await settle();
    expect(screen.getByText('Durch Tippen')).toBeInTheDocument();
    expect(screen.getByText(/In dieser Sitzung wird jeder Text getippt/)).toBeInTheDocument();
    expect(backend.callsOf('save_settings')).toHaveLength(0);
    expect(appStore.getState().settings?.input.method).toBe('clipboard');
  });

  it('says on the key tab which of paste, target window and edit key this session offers, and why one is missing', async () => {
    const backend = withSettings();
    navStore.setPage('settings', 'tasten');
    const everything = render(<SettingsPage />);
    await settle();
    expect(screen.getAllByText('In dieser Sitzung da')).toHaveLength(3);
    expect(screen.queryByText('In dieser Sitzung nicht da')).not.toBeInTheDocument();
    everything.unmount();

    backend.respond('get_insertion_way', () => ({
      paste: true,
      hint: null,
      target: false,
      targetHint: 'Der Wayland-Compositor nennt das Fenster im Vordergrund nicht: Der Text geht dorthin, wo der Fokus liegt.',
      edit: false,
      editHint: 'Die Bearbeiten-Taste ist aus: Ohne Fensterliste ist ein Terminal nicht zu erkennen.',
    }));
    render(<SettingsPage />);
    await settle();
    expect(screen.getAllByText('In dieser Sitzung da')).toHaveLength(1);
    expect(screen.getAllByText('In dieser Sitzung nicht da')).toHaveLength(2);
    expect(screen.getByText(/nennt das Fenster im Vordergrund nicht/)).toBeInTheDocument();
    expect(screen.getByText(/Ohne Fensterliste ist ein Terminal nicht zu erkennen/)).toBeInTheDocument();
  });

  it('shows a refused name in the banner and keeps the stored one', async () => {
    const backend = withSettings((s) => ({ ...s, general: { ...s.general, userName: 'Alex' } }));
    backend.fail('save_settings', ipcError('config_invalid', 'Der Name ist zu lang (höchstens 40 Zeichen).'));
    render(<SettingsPage />);
    const field = screen.getByRole('textbox', { name: 'Name' });
    await userEvent.clear(field);
    await userEvent.type(field, `${'x'.repeat(45)}{Enter}`);
    await settle();
    expect(appStore.getState().error?.message).toBe('Der Name ist zu lang (höchstens 40 Zeichen).');
    expect(appStore.getState().settings?.general.userName).toBe('Alex');
  });

  it('names the data service the back end reports in the privacy texts', async () => {
    const backend = withSettings();
    backend.respond('get_telemetry_info', () => ({ installation: null, lastSent: null, endpoint: 'https://staging.example.org:8443/v1/telemetrie' }));
    navStore.setPage('settings', 'datenschutz');
    render(<SettingsPage />);
    await settle();
    expect(screen.getByText(/Einmal am Tag, an staging\.example\.org\./)).toBeInTheDocument();
    expect(screen.getByText(/Zum Protokollversand: Er geht an/)).toHaveTextContent('Er geht an staging.example.org und');
    expect(screen.queryByText(/daten\.zarvo-voice\.de/)).not.toBeInTheDocument();
  });

  it('switches telemetry off before deleting, and says so when the deletion failed', async () => {
    const backend = withSettings((s) => ({ ...s, privacy: { ...s.privacy, shareUsageData: true } }));
    backend.fail('delete_telemetry_data', ipcError('telemetry', 'Der Server ist nicht erreichbar: offline'));
    navStore.setPage('settings', 'datenschutz');
    render(<SettingsPage />);
    await settle();
    await userEvent.click(screen.getByRole('switch', { name: 'Anonyme Nutzungsdaten senden' }));
    await settle();
    const order = backend.calls.map((c) => c.cmd).filter((c) => ['save_settings', 'delete_telemetry_data', 'get_telemetry_info'].includes(c));
    expect(order.slice(-3)).toEqual(['save_settings', 'delete_telemetry_data', 'get_telemetry_info']);
    expect(savedSettings(backend).privacy.shareUsageData).toBe(false);
    expect(screen.getByText(/Die Daten auf dem Server konnten aber nicht gelöscht werden: Der Server ist nicht erreichbar: offline/)).toBeInTheDocument();
  });

  it.each([
    ['a loopback address', 'http://localhost:11434/v1', 'Zurzeit verlässt gar nichts dein Gerät.'],
    ['a remote address', 'https://llm.example.org/v1', 'Der erkannte Text geht an llm.example.org.'],
  ])('with the own service at %s says %s', (_, openaiBaseUrl, title) => {
    withSettings((s) => ({ ...s, mode: 'ai_enhanced', gemini: { ...s.gemini, enabled: true, provider: 'openai_compatible', openaiBaseUrl } }));
    navStore.setPage('settings', 'datenschutz');
    render(<SettingsPage />);
    expect(screen.getByText(title)).toBeInTheDocument();
  });

  it('resets everything only on a second click within six seconds', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const backend = withSettings((s) => ({ ...s, general: { ...s.general, userName: 'Alex' } }));
    navStore.setPage('settings', 'wartung');
    render(<SettingsPage />);
    const button = () => screen.getByRole('button', { name: /^(Zurücksetzen|Wirklich zurücksetzen)$/ });
    fireEvent.click(button());
    expect(button()).toHaveTextContent('Wirklich zurücksetzen');
    expect(screen.getByText('Noch einmal klicken, dann gilt es')).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(6000));
    expect(button()).toHaveTextContent('Zurücksetzen');
    expect(backend.callsOf('reset_settings')).toEqual([]);
    fireEvent.click(button());
    fireEvent.click(button());
    await settle();
    expect(backend.callsOf('reset_settings')).toHaveLength(1);
    expect(appStore.getState().settings?.general.userName).toBeNull();
  });

  it('keeps the send button off after a final refusal and allows a retry after an overload', async () => {
    const backend = withSettings();
    navStore.setPage('settings', 'wartung');
    render(<SettingsPage />);
    backend.fail('protokoll_senden', ipcError('protokoll_zu_gross', 'Das Protokoll ist zu gross.'));
    await userEvent.click(screen.getByRole('button', { name: 'Protokoll senden' }));
    const dialog = screen.getByRole('dialog', { name: 'Protokoll an den Support senden' });
    await userEvent.click(within(dialog).getByRole('button', { name: 'Senden' }));
    await settle();
    expect(within(dialog).getByRole('alert')).toHaveTextContent('Das Protokoll ist zu gross.');
    expect(within(dialog).getByRole('button', { name: 'Erneut senden' })).toBeDisabled();
    expect(typeof backend.callsOf('protokoll_senden')[0].args.bericht).toBe('string');

    await userEvent.keyboard('{Escape}');
    backend.fail('protokoll_senden', ipcError('protokoll_ueberlastet', 'Heute nimmt der Dienst nichts mehr an.'));
    await userEvent.click(screen.getByRole('button', { name: 'Protokoll senden' }));
    await userEvent.click(screen.getByRole('button', { name: 'Senden' }));
    await settle();
    expect(screen.getByRole('button', { name: 'Erneut senden' })).toBeEnabled();
    backend.respond('protokoll_senden', () => ({ code: 'K7-42', gueltigBis: '2027-01-15' }));
    await userEvent.click(screen.getByRole('button', { name: 'Erneut senden' }));
    await settle();
    expect(screen.getByText('K7-42')).toBeInTheDocument();
    expect(screen.getByText('Nenne diesen Code im Gespräch. Liegt bis zum 15. Januar 2027.')).toBeInTheDocument();
  });

  it('shows an update download without a total as a full bar with the bytes done', async () => {
    const backend = withSettings();
    backend.respond('install_update', () => new Promise(() => {}));
    appStore.setUpdateInfo({ available: true, currentVersion: '0.1.6', version: '0.1.7', notes: 'Neu', date: '2026-12-01', sizeBytes: null });
    navStore.setPage('settings', 'wartung');
    render(<SettingsPage />);
    expect(screen.getByText('Fassung 0.1.7 ist verfügbar')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Installieren' }));
    await settle();
    await emit(backend, 'update_progress', { doneBytes: 3_145_728 });
    expect(screen.getByText('Wird geladen …')).toBeInTheDocument();
    expect(screen.getByText('3 MB')).toBeInTheDocument();
  });
});

describe('ModelsPage', () => {
  it('highlights the nearest idle option and hides it when the model is not kept', async () => {
    const backend = withSettings((s) => ({ ...s, whisper: { ...s.whisper, unloadAfterIdleMins: 30 } }));
    render(<ModelsPage />);
    await settle();
    const idle = screen.getByRole('radiogroup', { name: 'Nach Leerlauf freigeben' });
    expect(within(idle).getByRole('radio', { name: '15 min' })).toHaveAttribute('aria-checked', 'true');
    await userEvent.click(within(idle).getByRole('radio', { name: 'Aus' }));
    await settle();
    expect(savedSettings(backend).whisper.unloadAfterIdleMins).toBeNull();
    await userEvent.click(screen.getByRole('switch', { name: 'Modell geladen halten' }));
    await settle();
    expect(screen.queryByRole('radiogroup', { name: 'Nach Leerlauf freigeben' })).not.toBeInTheDocument();
    expect(savedSettings(backend).whisper.keepModelLoaded).toBe(false);
  });

  it('shows an unknown language by its code and dims the thread slider while automatic', async () => {
    withSettings((s) => ({ ...s, whisper: { ...s.whisper, language: 'ja' } }));
    render(<ModelsPage />);
    await settle();
    expect(screen.getByRole('button', { name: 'Sprache' })).toHaveTextContent('ja');
    expect(screen.getByRole('slider', { name: 'Threads' })).toBeDisabled();
    expect(screen.getByRole('slider', { name: 'Threads' })).toHaveValue('4');
    expect(screen.getByText('Wirkt nur auf der Grafikkarte — diese Fassung rechnet gerade auf dem Prozessor')).toBeInTheDocument();
  });

  it('keeps the stored model chosen with the state of its file beside it, and active once it is ready', async () => {
    const models = whisperModels().map((m) => ({ ...m, state: 'missing' as const }));
    const backend = withSettings();
    appStore.setState({ models });
    backend.respond('get_models', () => models);
    const view = render(<ModelsPage />);
    await settle();
    const stored = screen.getByRole('radio', { name: /Large v3 Turbo \(F16\)/ });
    expect(stored).toHaveAttribute('aria-checked', 'true');
    expect(within(stored).getByText('GEWÄHLT · NICHT HERUNTERGELADEN')).toBeInTheDocument();
    expect(screen.getAllByRole('radio', { checked: true }).filter((r) => r.closest('[aria-label="Modell"]'))).toHaveLength(1);
    view.unmount();

    appStore.setState({ models: whisperModels().map((m) => ({ ...m, state: m.id === 'large-v3-turbo' ? ('ready' as const) : ('missing' as const) })) });
    render(<ModelsPage />);
    await settle();
    expect(within(screen.getByRole('radio', { name: /Large v3 Turbo \(F16\)/ })).getByText('AKTIV')).toBeInTheDocument();
  });

  it('chooses an unverified model only when its check ends ready', async () => {
    const models = whisperModels().map((m) => ({ ...m, state: 'unverified' as const }));
    const backend = withSettings();
    appStore.setState({ models });
    backend.respond('get_models', () => models);
    render(<ModelsPage />);
    await settle();
    await userEvent.click(screen.getByRole('radio', { name: /Large v3 Turbo \(Q8\)/ }));
    await settle();
    expect(backend.callsOf('verify_model')).toEqual([{ cmd: 'verify_model', args: { id: 'large-v3-turbo-q8_0' } }]);
    expect(backend.callsOf('load_engine')).toEqual([]);
    expect(backend.callsOf('save_settings')).toEqual([]);
  });

  it('picks a language from the list with the keyboard', async () => {
    const backend = withSettings();
    render(<ModelsPage />);
    await settle();
    screen.getByRole('button', { name: 'Sprache' }).focus();
    await userEvent.keyboard('{ArrowDown}');
    expect(screen.getByRole('listbox', { name: 'Sprache' })).toBeInTheDocument();
    await userEvent.keyboard('{ArrowDown}{Enter}');
    await settle();
    expect(savedSettings(backend).whisper.language).toBe('en');
  });
});

describe('VoicePage', () => {
  it('lists a stored device that is missing, and switches listen-in off when a dictation starts', async () => {
    const backend = withSettings((s) => ({ ...s, audio: { ...s.audio, inputDevice: 'Headset' } }));
    render(<VoicePage />);
    await settle();
    expect(screen.getByRole('button', { name: 'Mikrofon' })).toHaveTextContent('Headset');
    await userEvent.click(screen.getByRole('button', { name: 'Mikrofon' }));
    expect(within(screen.getByRole('listbox', { name: 'Mikrofon' })).getByText('Zurzeit nicht verfügbar')).toBeInTheDocument();
    await userEvent.keyboard('{Escape}');
    await userEvent.click(screen.getByRole('button', { name: 'Prüfen' }));
    await settle();
    expect(backend.callsOf('start_input_monitor')).toEqual([{ cmd: 'start_input_monitor', args: { device: 'Headset' } }]);
    act(() => appStore.setSessionState('recording'));
    await settle();
    expect(backend.callsOf('stop_input_monitor')).toHaveLength(1);
    expect(screen.getByRole('button', { name: 'Prüfen' })).toBeInTheDocument();
  });

  it('explains the pause row for a held dictation and keeps its slider usable', () => {
    withSettings((s) => ({ ...s, hotkey: { ...s.hotkey, mode: 'push_to_talk', toggle: null } }));
    render(<VoicePage />);
    expect(screen.getByText(/Solange die Diktattaste gehalten wird/)).toBeInTheDocument();
    expect(screen.getByRole('slider', { name: 'Zulässige Pause' })).toBeEnabled();
    expect(screen.getByText('0.9 s')).toBeInTheDocument();
  });

  it('opens the key tab of the settings from its link', async () => {
    withSettings();
    render(<VoicePage />);
    await userEvent.click(screen.getByRole('button', { name: 'Tastenkombinationen stehen unter Einstellungen' }));
    expect(navStore.getState()).toEqual({ page: 'settings', settingsKategorie: 'tasten' });
  });
});
