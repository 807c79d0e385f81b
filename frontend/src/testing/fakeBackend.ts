// A stand-in for the native side: answers the pages' commands with records
// shaped like the real ones and can send every event. Used by the tests and by
// the preview mode of the development server; never part of a built page.
import type { IpcErrorData } from '../lib/bridge/ipc';
import type { AddonInfo, Settings, SessionState } from '../lib/types';
import * as records from './records';

type Handler = (args: Record<string, unknown>) => unknown;
type EventSink = (name: string, payload: unknown) => void;

export interface FakeCall {
  cmd: string;
  args: Record<string, unknown>;
}

export interface FakeOptions {
  settings?: (defaults: Settings) => Settings;
  addons?: AddonInfo[];
}

const clone = <T>(value: T): T => structuredClone(value);

export function ipcError(kind: string, message: string, hint: string | null = null, recoverable = false): IpcErrorData {
  return { kind, message, hint, recoverable };
}

export function createFakeBackend(options: FakeOptions = {}) {
  let settings = (options.settings ?? ((s) => s))(records.defaultSettings());
  let sessionState: SessionState = 'idle';
  let addons = options.addons ?? [];
  let lastDictationKept = false;
  const calls: FakeCall[] = [];
  const sinks = new Set<EventSink>();

  const emit = (name: string, payload: unknown) => sinks.forEach((sink) => sink(name, clone(payload)));
  const setState = (next: SessionState) => {
    sessionState = next;
    emit('state_changed', next);
    return next;
  };
  const unknownAddon = (id: unknown) => ipcError('addon', `Das Add-on ${String(id)} läuft nicht.`);
  const runningAddon = (id: unknown) => {
    const found = addons.find((a) => a.id === id);
    if (!found?.running) throw unknownAddon(id);
    return found;
  };

  const handlers: Record<string, Handler> = {
    get_app_info: () => records.APP_INFO,
    get_session_state: () => sessionState,
    reset_session: () => setState('idle'),
    stop_session: () => null,
    cancel_session: () => null,
    set_voicebar_klickzone: () => null,
    debug_set_state: ({ next }) => setState(next as SessionState),
    check_update: () => ({
      available: false,
      currentVersion: records.APP_INFO.version,
      version: null,
      notes: null,
      date: null,
      sizeBytes: null,
    }),
    install_update: () => {
      throw ipcError('update_unreachable', 'Der Update-Dienst ist nicht erreichbar.', null, true);
    },
    get_settings: () => settings,
    save_settings: ({ settings: next }) => (settings = clone(next as Settings)),
    reset_settings: () => (settings = records.defaultSettings()),
    validate_hotkey: ({ combo }) => ({ valid: true, normalized: String(combo), error: null, warning: null }),
    capture_hotkey: () => null,
    get_hotkey_way: () => ({ way: 'x11', portalRefusal: null, swayLines: [], desktopCommands: [] }),
    get_desktop_shortcuts: () => ({ available: false, entered: [] }),
    set_desktop_shortcuts: () => ({ available: false, entered: [] }),
    get_insertion_way: () => ({ paste: true, hint: null, target: true, targetHint: null, edit: true, editHint: null }),
    get_audio_devices: () => [{ name: 'Testmikrofon', isDefault: true, sampleRate: 48_000, channels: 2 }],
    start_input_monitor: () => null,
    stop_input_monitor: () => null,
    play_signal_tone_set: () => null,
    get_models: () => records.whisperModels(),
    get_vad_model: () => records.vadModel(),
    get_engine_status: () => records.ENGINE_STATUS,
    download_model: ({ id }) => ({ ...records.whisperModels().find((m) => m.id === id), state: 'ready' }),
    verify_model: ({ id }) => ({ ...records.whisperModels().find((m) => m.id === id), state: 'ready' }),
    delete_model: ({ id }) => records.whisperModels().find((m) => m.id === id),
    cancel_model_download: () => false,
    load_engine: () => records.ENGINE_STATUS,
    get_cuda_status: () => records.CUDA_STATUS,
    install_cuda_runtime: () => ({ ...records.CUDA_STATUS, state: 'ready' }),
    cancel_cuda_install: () => false,
    remove_cuda_runtime: () => records.CUDA_STATUS,
    get_hardware: () => records.HARDWARE,
    list_addons: () => addons,
    sync_addons: () => addons,
    install_addon: () => {
      throw ipcError('addon', 'Diese Quelle ist ungültig.');
    },
    check_addon_update: () => null,
    uninstall_addon: ({ id }) => {
      addons = addons.filter((a) => a.id !== id);
      return addons;
    },
    addon_view: ({ id }) => (runningAddon(id), records.addonViewData()),
    addon_view_action: ({ id }) => (runningAddon(id), records.addonViewData()),
    get_discord_status: () => ({
      running: false,
      pipes: 0,
      willMute: false,
      normalizedHotkey: null,
      rpcLinked: false,
      rpcConnected: false,
    }),
    test_discord_hotkey: () => {
      throw ipcError('discord', 'Es ist keine Discord-Kombination hinterlegt.');
    },
    has_discord_secret: () => false,
    set_discord_client_secret: () => null,
    link_discord: () => {
      throw ipcError('discord_not_found', 'Discord wurde nicht gefunden.');
    },
    unlink_discord: () => null,
    set_discord_mute: () => false,
    get_antigravity_status: () => ({ installed: false, path: null }),
    get_codex_status: () => ({ installed: false, path: null }),
    get_nachbearbeitung_verlauf: () => [],
    get_letztes_diktat_stand: () => ({ vorhanden: lastDictationKept, ziel: lastDictationKept ? 'notepad.exe' : null }),
    letztes_diktat_vergessen: () => ((lastDictationKept = false), null),
    nachbessern: ({ auftrag }) => {
      if (!lastDictationKept)
        throw ipcError(
          'internal',
          'Es liegt kein Diktat zum Nachbessern vor — der Rohtext bleibt nur bis zum nächsten Diktat und bis zum Beenden.',
        );
      return { text: `Nachgebessert (${String(auftrag)})`, ergebnis: 'übernommen', grund: null, ziel: 'notepad.exe' };
    },
    bearbeiten_ausfuehren: () => null,
    bearbeiten_abbrechen: () => null,
    list_antigravity_models: () => [{ id: 'agy-fast', label: 'Antigravity schnell' }],
    list_codex_models: () => [{ id: 'codex-mini', label: 'Codex Mini' }],
    get_codex_limits: () => ({ planType: null, primary: null, secondary: null }),
    has_gemini_key: () => false,
    set_gemini_key: () => null,
    list_gemini_models: () => [{ id: 'gemini-3.5-flash-lite', displayName: 'Gemini Flash Lite', description: '' }],
    has_openrouter_key: () => false,
    set_openrouter_key: () => null,
    list_openrouter_models: () => [],
    has_openai_key: () => false,
    set_openai_key: () => null,
    list_openai_models: () => [],
    test_gemini: ({ sample }) => ({ text: sample, improved: false, outcome: 'übersprungen', reason: 'abgeschaltet' }),
    get_usage_stats: () => records.usageSummary(),
    reset_usage_stats: () => records.usageSummary(),
    get_telemetry_info: () => ({ installation: null, lastSent: null, endpoint: 'https://daten.invalid/telemetrie' }),
    start_telemetry: () => 'fake-installation',
    delete_telemetry_data: () => null,
    protokoll_senden: () => ({ code: 'ABCD-1234', gueltigBis: '2026-12-22' }),
    protokoll_zuruecknehmen: () => null,
  };

  // The framework's window operations are accepted and do nothing here.
  const isWindowCommand = (cmd: string) => cmd.startsWith('plugin:window|');

  return {
    calls,
    emit,
    setState,

    /** Answers one command; rejects with the value the back end would send as `err`. */
    async handle(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
      calls.push({ cmd, args: clone(args) });
      if (isWindowCommand(cmd)) return null;
      const handler = handlers[cmd];
      if (!handler) throw `unknown command ${cmd}`;
      return clone(await handler(args));
    },

    /** Replaces the answer of one command: a function of the arguments, throwing to fail. */
    respond(cmd: string, handler: Handler) {
      handlers[cmd] = handler;
    },

    /** Makes one command fail with the given rejection value. */
    fail(cmd: string, reason: unknown) {
      handlers[cmd] = () => {
        throw reason;
      };
    },

    keepLastDictation(kept: boolean) {
      lastDictationKept = kept;
    },

    setAddons(next: AddonInfo[]) {
      addons = next;
    },

    onEvent(sink: EventSink) {
      sinks.add(sink);
      return () => sinks.delete(sink);
    },

    callsOf(cmd: string) {
      return calls.filter((c) => c.cmd === cmd);
    },
  };
}

export type FakeBackend = ReturnType<typeof createFakeBackend>;

interface PageSide {
  webkit?: { messageHandlers?: Record<string, { postMessage(message: string): void }> };
  __zarvo?: { reply(id: number, reply: unknown): void; event(name: string, payload: unknown): void };
}

/**
 * Plays the native side inside a page: takes the messages the transport posts
 * and answers through the same entry points the real back end calls.
 */
export function installInPage(backend: FakeBackend, target: Window = window) {
  const page = target as unknown as PageSide;
  page.webkit = {
    messageHandlers: {
      zarvo: {
        postMessage(message: string) {
          const { id, cmd, args } = JSON.parse(message) as { id: number; cmd: string; args: Record<string, unknown> };
          backend.handle(cmd, args).then(
            (ok) => page.__zarvo?.reply(id, { ok }),
            (err) => page.__zarvo?.reply(id, { err }),
          );
        },
      },
    },
  };
  const stopEvents = backend.onEvent((name, payload) => page.__zarvo?.event(name, payload));
  return () => {
    stopEvents();
    delete page.webkit;
  };
}
