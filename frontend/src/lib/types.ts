// Records exchanged with the back end, as it writes them.
import type { IpcErrorData } from './bridge/ipc';

export type SessionState =
  | 'idle'
  | 'recording'
  | 'processing'
  | 'post_processing'
  | 'inserting'
  | 'cancelling'
  | 'error';

export type Auftrag = 'Korrektur' | 'Prompt' | 'Befehl' | 'Bearbeiten';
export type Anbieter = 'gemini' | 'antigravity' | 'codex' | 'openrouter' | 'openai_compatible';
export type BarStyle = 'glass' | 'static' | 'minimal';
export type BarPosition =
  | 'top_left'
  | 'top_center'
  | 'top_right'
  | 'middle_left'
  | 'center'
  | 'middle_right'
  | 'bottom_left'
  | 'bottom_center'
  | 'bottom_right';

export interface AppearanceSettings {
  barStyle: BarStyle;
  barPosition: BarPosition;
  barScale: number;
  barOpacity: number;
  animations: boolean;
  cardGlass: boolean;
  barCompact: boolean;
}

export interface Snippet {
  keyword: string;
  text: string;
}

export interface Settings {
  mode: 'local' | 'ai_enhanced';
  general: {
    startWithWindows: boolean;
    minimizeToTray: boolean;
    theme: string;
    showNotifications: boolean;
    userName: string | null;
    onboardingCompleted: boolean;
    autoUpdateCheck: boolean;
    dismissedUpdate: string | null;
  };
  appearance: AppearanceSettings;
  hotkey: {
    dictation: string;
    mode: 'push_to_talk' | 'toggle';
    toggle: string | null;
    prompt: string | null;
    suppressOriginal: boolean;
  };
  input: {
    method: 'clipboard' | 'typing';
    onTargetChanged: 'keep' | 'insert';
    restoreClipboard: boolean;
    typingApps: string[];
  };
  audio: {
    inputDevice: string | null;
    inputGain: number;
    vadSensitivity: number;
    vadEnabled: boolean;
    vadSilenceMs: number;
    maxRecordingSecs: number;
    signalTones: boolean;
    signalToneSet: 'plain' | 'bell' | 'wood' | 'glide' | 'chord';
  };
  whisper: {
    model: string;
    language: string;
    backend: 'auto' | 'cpu' | 'cuda' | 'vulkan' | 'tensor_rt';
    threads: number | null;
    modelDir: string | null;
    keepModelLoaded: boolean;
    unloadAfterIdleMins: number | null;
    vocabulary: string[];
    flashAttn: boolean;
    noTimestamps: boolean;
  };
  gemini: {
    enabled: boolean;
    provider: Anbieter;
    model: string;
    antigravityModel: string | null;
    codexModel: string | null;
    openrouterModel: string | null;
    openaiBaseUrl: string | null;
    openaiModel: string | null;
    customPrompt: string | null;
    commandWord: string | null;
    commandWordAliases: string[];
    timeoutMs: number;
    cloudAcknowledged: boolean;
    keepCliWarm: boolean;
    auftragZiele: string[];
    diktatNachbearbeiten: boolean;
  };
  discord: {
    enabled: boolean;
    muteWhileDictating: boolean;
    muteVia: 'hotkey' | 'rpc';
    muteHotkey: string | null;
    muteMode: 'push_to_mute' | 'toggle_mute';
    rpcApplicationId: string | null;
    unmuteDelayMs: number;
  };
  addons: {
    sources: Record<string, string>;
    enabled: string[];
    config: Record<string, unknown>;
  };
  integrations: {
    installed: string[];
    enabled: string[];
    dir: string | null;
    snippets: Snippet[];
  };
  privacy: {
    showLastTranscript: boolean;
    countWordFrequency: boolean;
    countTargetApps: boolean;
    shareUsageData: boolean;
  };
  advanced: {
    debugLogging: boolean;
    showPerformanceMetrics: boolean;
    logTranscripts: boolean;
  };
}

export interface AppInfo {
  version: string;
  name: string;
  compiledBackend: 'cpu' | 'cuda';
  debugBuild: boolean;
  hotkeyActive: boolean;
  hotkeyEventsSeen: number;
  logDir: string | null;
  features: Record<'hotkey' | 'audio' | 'transcription' | 'textInjection' | 'gemini' | 'discord', boolean>;
}

export interface EngineDescriptor {
  backend: 'cpu' | 'cuda' | 'vulkan';
  modelId: string;
  multilingual: boolean;
  whisperCpp: string;
  threads: number;
}

export interface EngineStatus {
  loaded: boolean;
  loading: boolean;
  descriptor: EngineDescriptor | null;
  compiledBackend: 'cpu' | 'cuda';
  note: string | null;
}

export type ModelState = 'missing' | 'partial' | 'unverified' | 'ready' | 'damaged';

export interface ModelInfo {
  id: string;
  label: string;
  fileName: string;
  sizeBytes: number;
  sha256: string;
  quantization: string;
  approxMemoryMb: number;
  note: string;
  repo: string;
  revision: string;
  state: ModelState;
  bytesOnDisk: number;
  path: string;
  bundled: boolean;
}

export interface ModelProgress {
  modelId: string;
  phase: 'downloading' | 'verifying';
  doneBytes: number;
  totalBytes: number;
}

export interface UsageSummary {
  totalWords: number;
  totalDictations: number;
  wordsPerMinute: number | null;
  streakDays: number;
  bestStreakDays: number;
  wordsThisWeek: number;
  firstDay: string | null;
  wordsToday: number;
  dailyGoal: number;
  week: { date: string; words: number }[];
  hours: { hour: number; words: number }[];
  topWords: { word: string; count: number }[];
  topTargets: { name: string; count: number }[];
  targetsTotal: number;
}

export interface VerlaufEintrag {
  zeitpunktMs: number;
  anbieter: Anbieter;
  modell: string | null;
  auftrag: Auftrag;
  ergebnis: 'übernommen' | 'übersprungen' | 'verworfen';
  grund: string | null;
  weg: 'vorgeheizt' | 'kalt' | 'stumm_dann_kalt' | null;
  angenommenNachMs: number | null;
  dauerMs: number | null;
  zeitlimitMs: number | null;
  zeitlimitGerissen: boolean;
}

export interface DictationMetrics {
  hotkeyToRecordingMs: number | null;
  recordingMs: number | null;
  transcriptionMs: number | null;
  postProcessingMs: number | null;
  injectionMs: number | null;
  totalMs: number | null;
  audioMs: number | null;
  realtimeFactor: number | null;
}

export interface Transcript {
  text: string;
  language: string | null;
  metrics: DictationMetrics | null;
  nachbearbeitung: VerlaufEintrag | null;
  inserted: boolean;
}

export interface UpdateInfo {
  available: boolean;
  currentVersion: string;
  version: string | null;
  notes: string | null;
  date: string | null;
  sizeBytes: number | null;
}

export interface AddonSetting {
  key: string;
  label: string;
  description: string | null;
  type: 'boolean' | 'choice';
  default: unknown;
  options?: { value: string; label: string; description: string | null }[];
}

export interface AddonInfo {
  formatVersion: number;
  id: string;
  name: string;
  version: string;
  description: string;
  author: string | null;
  entry: string;
  icon: string | null;
  events: string[];
  settings: AddonSetting[];
  view: { label: string; empty: string | null } | null;
  path: string;
  enabled: boolean;
  running: boolean;
  problem: string | null;
  iconData: string | null;
  source: string | null;
  /** SHA-256 of the package it was installed from; none for one placed by hand. */
  packageSha256: string | null;
}

export type AddonActionIcon = 'copy' | 'delete' | 'undo' | 'refresh' | 'open' | 'edit' | 'check';

export interface AddonViewAction {
  id: string;
  label: string;
  danger: boolean;
  icon: AddonActionIcon | null;
}

export interface AddonViewItem {
  id: string | null;
  title: string | null;
  text: string;
  meta: string | null;
  actions: AddonViewAction[];
}

export interface AddonViewData {
  note: string | null;
  items: AddonViewItem[];
  actions: AddonViewAction[];
}

export interface Rechteck {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface BearbeitenGeoeffnet {
  zeichen: number;
  ziel: string;
}

export interface AudioDevice {
  name: string;
  isDefault: boolean;
  sampleRate: number;
  channels: number;
}

// How the dictation keys reach the program: the X11 key hook, the desktop's
// shortcut portal, or the remote control the desktop's key bindings call,
// with the lines that bind it in sway's config.
/** The desktop's own command shortcuts (GNOME's) and the program's entries there. */
export interface DesktopShortcuts {
  available: boolean;
  entered: { name: string; command: string; binding: string }[];
}

export interface HotkeyWay {
  way: 'x11' | 'kde' | 'portal' | 'fernbedienung';
  /** Why the desktop's shortcuts were given up for the remote control; null while they were not. */
  portalRefusal: string | null;
  /** What to allow in the desktop's dialog where text goes out through its remote-control portal; null elsewhere. */
  keyboardConsent?: string | null;
  swayLines: string[];
  /** The toggle and edit commands for a desktop's own shortcut settings. */
  desktopCommands: string[];
}

export interface InsertionWay {
  /** Whether a text can go in through the clipboard in this session. */
  paste: boolean;
  /** Why every text is typed instead; null where pasting works. */
  hint: string | null;
  /** Whether the desktop names the window in front (and so its terminals). */
  target: boolean;
  targetHint: string | null;
  /** Whether the edit key can copy the selection safely. */
  edit: boolean;
  editHint: string | null;
}

export interface HotkeyCheck {
  valid: boolean;
  normalized: string | null;
  error: string | null;
  warning: string | null;
}

export interface DiscordStatus {
  running: boolean;
  pipes: number;
  willMute: boolean;
  normalizedHotkey: string | null;
  rpcLinked: boolean;
  rpcConnected: boolean;
}

export interface CudaStatus {
  state: 'missing' | 'partial' | 'ready';
  version: string;
  downloadBytes: number;
  installedBytes: number;
  bytesOnDisk: number;
  driverPresent: boolean;
  advice: { usable: boolean; recommended: boolean; gpu: string | null; reason: string | null };
}

export interface HardwareInfo {
  system: {
    cpu: string;
    physicalCores: number | null;
    logicalCores: number;
    totalRamMb: number;
    availableRamMb: number;
  };
  gpu: {
    name: string;
    totalVramMb: number;
    freeVramMb: number;
    driver: string;
    computeCapability: string | null;
  } | null;
  compiledBackend: 'cpu' | 'cuda';
}

export interface ToolStatus {
  installed: boolean;
  path: string | null;
}

export interface ProviderModel {
  id: string;
  displayName: string;
  description: string;
}

export interface ToolModel {
  id: string;
  label: string;
}

export interface LimitWindow {
  usedPercent: number;
  windowDurationMins: number | null;
  resetsAt: number | null;
}

export interface CodexLimits {
  planType: string | null;
  primary: LimitWindow | null;
  secondary: LimitWindow | null;
}

export interface LetztesDiktatStand {
  vorhanden: boolean;
  ziel: string | null;
}

export interface NachbessernErgebnis {
  text: string;
  ergebnis: 'übernommen' | 'übersprungen' | 'verworfen';
  grund: string | null;
  ziel: string | null;
}

export interface GeminiProbe {
  text: string;
  improved: boolean;
  outcome: string;
  reason: string | null;
}

export interface TelemetryInfo {
  installation: string | null;
  lastSent: string | null;
  endpoint: string;
}

export interface ProtokollBeleg {
  code: string;
  gueltigBis: string;
}

export interface UpdateProgress {
  doneBytes: number;
  totalBytes?: number;
}

export type { IpcErrorData };
