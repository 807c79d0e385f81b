// One wrapper per back-end command the pages use; argument keys exactly as sent.
import { invokeCommand } from './ipc';
import type {
  AddonInfo,
  AddonViewData,
  AppInfo,
  AudioDevice,
  CodexLimits,
  CudaStatus,
  DiscordStatus,
  EngineStatus,
  GeminiProbe,
  HardwareInfo,
  HotkeyCheck,
  DesktopShortcuts,
  HotkeyWay,
  InsertionWay,
  LetztesDiktatStand,
  ModelInfo,
  NachbessernErgebnis,
  ProtokollBeleg,
  ProviderModel,
  Rechteck,
  SessionState,
  Settings,
  TelemetryInfo,
  ToolModel,
  ToolStatus,
  UpdateInfo,
  UsageSummary,
  VerlaufEintrag,
} from '../types';

const call =
  <T>(command: string) =>
  () =>
    invokeCommand<T>(command);

// Session and shell
export const getAppInfo = call<AppInfo>('get_app_info');
export const getSessionState = call<SessionState>('get_session_state');
export const resetSession = call<SessionState>('reset_session');
export const cancelSession = call<null>('cancel_session');
export const stopSession = call<null>('stop_session');
export const setVoicebarKlickzone = (rechteck: Rechteck | null) =>
  invokeCommand<null>('set_voicebar_klickzone', { rechteck });
export const debugSetState = (next: SessionState) => invokeCommand<SessionState>('debug_set_state', { next });
export const checkUpdate = call<UpdateInfo>('check_update');
export const installUpdate = call<null>('install_update');

// Settings and keys
export const getSettings = call<Settings>('get_settings');
export const saveSettings = (settings: Settings) => invokeCommand<Settings>('save_settings', { settings });
export const resetSettings = call<Settings>('reset_settings');
export const validateHotkey = (combo: string) => invokeCommand<HotkeyCheck>('validate_hotkey', { combo });
export const captureHotkey = (active: boolean) => invokeCommand<null>('capture_hotkey', { active });
export const getHotkeyWay = call<HotkeyWay>('get_hotkey_way');
export const getDesktopShortcuts = call<DesktopShortcuts>('get_desktop_shortcuts');
export const setDesktopShortcuts = (enter: boolean) =>
  invokeCommand<DesktopShortcuts>('set_desktop_shortcuts', { enter });
export const getInsertionWay = call<InsertionWay>('get_insertion_way');

// Audio
export const getAudioDevices = call<AudioDevice[]>('get_audio_devices');
export const startInputMonitor = (device?: string | null) =>
  invokeCommand<null>('start_input_monitor', { device: device ?? null });
export const stopInputMonitor = call<null>('stop_input_monitor');
export const playSignalToneSet = (set: Settings['audio']['signalToneSet']) =>
  invokeCommand<null>('play_signal_tone_set', { set });

// Models, engine, graphics runtime, hardware
export const getModels = call<ModelInfo[]>('get_models');
export const getVadModel = call<ModelInfo>('get_vad_model');
export const getEngineStatus = call<EngineStatus>('get_engine_status');
export const downloadModel = (id: string) => invokeCommand<ModelInfo>('download_model', { id });
export const verifyModel = (id: string) => invokeCommand<ModelInfo>('verify_model', { id });
export const deleteModel = (id: string) => invokeCommand<ModelInfo>('delete_model', { id });
export const cancelModelDownload = call<boolean>('cancel_model_download');
export const loadEngine = call<EngineStatus>('load_engine');
export const getCudaStatus = call<CudaStatus>('get_cuda_status');
export const installCudaRuntime = call<CudaStatus>('install_cuda_runtime');
export const cancelCudaInstall = call<boolean>('cancel_cuda_install');
export const removeCudaRuntime = call<CudaStatus>('remove_cuda_runtime');
export const getHardware = call<HardwareInfo>('get_hardware');

// Add-ons
export const listAddons = call<AddonInfo[]>('list_addons');
export const syncAddons = call<AddonInfo[]>('sync_addons');
export const installAddon = (source: string) => invokeCommand<AddonInfo[]>('install_addon', { source });
export const checkAddonUpdate = (id: string) => invokeCommand<string | null>('check_addon_update', { id });
export const uninstallAddon = (id: string) => invokeCommand<AddonInfo[]>('uninstall_addon', { id });
export const addonView = (id: string) => invokeCommand<AddonViewData>('addon_view', { id });
export const addonViewAction = (id: string, action: string, item?: string | null) =>
  invokeCommand<AddonViewData>('addon_view_action', { id, action, item: item ?? null });

// Discord
export const getDiscordStatus = call<DiscordStatus>('get_discord_status');
export const testDiscordHotkey = call<string>('test_discord_hotkey');
export const hasDiscordSecret = call<boolean>('has_discord_secret');
export const setDiscordClientSecret = (secret: string) =>
  invokeCommand<null>('set_discord_client_secret', { secret });
export const linkDiscord = call<null>('link_discord');
export const unlinkDiscord = call<null>('unlink_discord');
export const setDiscordMute = (mute: boolean) => invokeCommand<boolean>('set_discord_mute', { mute });

// Post-processing
export const getAntigravityStatus = call<ToolStatus>('get_antigravity_status');
export const getCodexStatus = call<ToolStatus>('get_codex_status');
export const getNachbearbeitungVerlauf = call<VerlaufEintrag[]>('get_nachbearbeitung_verlauf');
export const getLetztesDiktatStand = call<LetztesDiktatStand>('get_letztes_diktat_stand');
export const letztesDiktatVergessen = call<null>('letztes_diktat_vergessen');
export const nachbessern = (auftrag: 'Korrektur' | 'Befehl' | 'Prompt', anweisung?: string | null) =>
  invokeCommand<NachbessernErgebnis>('nachbessern', { auftrag, anweisung: anweisung ?? null });
export const bearbeitenAusfuehren = (anweisung: string) => invokeCommand<null>('bearbeiten_ausfuehren', { anweisung });
export const bearbeitenAbbrechen = call<null>('bearbeiten_abbrechen');
export const listAntigravityModels = call<ToolModel[]>('list_antigravity_models');
export const listCodexModels = call<ToolModel[]>('list_codex_models');
export const getCodexLimits = call<CodexLimits>('get_codex_limits');
export const hasGeminiKey = call<boolean>('has_gemini_key');
export const setGeminiKey = (key: string) => invokeCommand<null>('set_gemini_key', { key });
export const listGeminiModels = call<ProviderModel[]>('list_gemini_models');
export const hasOpenrouterKey = call<boolean>('has_openrouter_key');
export const setOpenrouterKey = (key: string) => invokeCommand<null>('set_openrouter_key', { key });
export const listOpenrouterModels = call<ProviderModel[]>('list_openrouter_models');
export const hasOpenaiKey = call<boolean>('has_openai_key');
export const setOpenaiKey = (key: string) => invokeCommand<null>('set_openai_key', { key });
export const listOpenaiModels = call<ProviderModel[]>('list_openai_models');
export const testGemini = (sample: string) => invokeCommand<GeminiProbe>('test_gemini', { sample });

// Statistics, telemetry, support log
export const getUsageStats = call<UsageSummary>('get_usage_stats');
export const resetUsageStats = call<UsageSummary>('reset_usage_stats');
export const getTelemetryInfo = call<TelemetryInfo>('get_telemetry_info');
export const startTelemetry = call<string | null>('start_telemetry');
export const deleteTelemetryData = call<null>('delete_telemetry_data');
export const protokollSenden = (bericht: string, notiz: string | null) =>
  invokeCommand<ProtokollBeleg>('protokoll_senden', { bericht, notiz });
export const protokollZuruecknehmen = (code: string) => invokeCommand<null>('protokoll_zuruecknehmen', { code });
