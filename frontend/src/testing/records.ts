// Sample records shaped as the back end writes them.
import { DEFAULT_APPEARANCE } from '../lib/appearance';
import type {
  AddonInfo,
  AddonViewData,
  AppInfo,
  CudaStatus,
  DictationMetrics,
  EngineStatus,
  HardwareInfo,
  ModelInfo,
  Settings,
  UsageSummary,
  VerlaufEintrag,
} from '../lib/types';

export function defaultSettings(): Settings {
  return {
    mode: 'local',
    general: {
      startWithWindows: false,
      minimizeToTray: true,
      theme: 'dark',
      showNotifications: true,
      userName: null,
      onboardingCompleted: false,
      autoUpdateCheck: true,
      dismissedUpdate: null,
    },
    appearance: { ...DEFAULT_APPEARANCE },
    hotkey: {
      dictation: 'Ctrl+Win',
      mode: 'push_to_talk',
      toggle: 'Ctrl+Shift+Win',
      prompt: 'Ctrl+Alt+Win',
      suppressOriginal: true,
    },
    input: { method: 'clipboard', onTargetChanged: 'keep', restoreClipboard: true, typingApps: ['java'] },
    audio: {
      inputDevice: null,
      inputGain: 1.0,
      vadSensitivity: 0.5,
      vadEnabled: true,
      vadSilenceMs: 900,
      maxRecordingSecs: 120,
      signalTones: true,
      signalToneSet: 'plain',
    },
    whisper: {
      model: 'large-v3-turbo',
      language: 'de',
      backend: 'auto',
      threads: null,
      modelDir: null,
      keepModelLoaded: true,
      unloadAfterIdleMins: null,
      vocabulary: [],
      flashAttn: false,
      noTimestamps: false,
    },
    gemini: {
      enabled: false,
      provider: 'gemini',
      model: 'gemini-3.5-flash-lite',
      antigravityModel: null,
      codexModel: null,
      openrouterModel: null,
      openaiBaseUrl: null,
      openaiModel: null,
      customPrompt: null,
      commandWord: null,
      commandWordAliases: [],
      timeoutMs: 4000,
      cloudAcknowledged: false,
      keepCliWarm: false,
      auftragZiele: ['claude', 'antigravity'],
      diktatNachbearbeiten: true,
    },
    discord: {
      enabled: false,
      muteWhileDictating: false,
      muteVia: 'hotkey',
      muteHotkey: null,
      muteMode: 'push_to_mute',
      rpcApplicationId: null,
      unmuteDelayMs: 500,
    },
    addons: { sources: {}, enabled: [], config: {} },
    integrations: { installed: [], enabled: [], dir: null, snippets: [] },
    privacy: { showLastTranscript: false, countWordFrequency: false, countTargetApps: false, shareUsageData: false },
    advanced: { debugLogging: false, showPerformanceMetrics: false, logTranscripts: false },
  };
}

export const APP_INFO: AppInfo = {
  version: '0.1.6',
  name: 'Zarvo Dedev',
  compiledBackend: 'cpu',
  debugBuild: false,
  hotkeyActive: true,
  hotkeyEventsSeen: 0,
  logDir: '/tmp/zarvo/logs',
  features: { hotkey: true, audio: true, transcription: true, textInjection: true, gemini: true, discord: true },
};

export const ENGINE_STATUS: EngineStatus = {
  loaded: false,
  loading: false,
  descriptor: null,
  compiledBackend: 'cpu',
  note: null,
};

const REVISION = '5359861c739e955e79d9a303bcbc70fb988958b1';

function whisperModel(
  id: string,
  label: string,
  quantization: string,
  sizeBytes: number,
  approxMemoryMb: number,
  note: string,
): ModelInfo {
  const fileName = `ggml-${id}.bin`;
  return {
    id,
    label,
    fileName,
    sizeBytes,
    sha256: '0'.repeat(64),
    quantization,
    approxMemoryMb,
    note,
    repo: 'velmora/whisper.cpp',
    revision: REVISION,
    state: 'missing',
    bytesOnDisk: 0,
    path: `/tmp/zarvo/models/${fileName}`,
    bundled: false,
  };
}

export function whisperModels(): ModelInfo[] {
  return [
    whisperModel(
      'large-v3-turbo-q5_0',
      'Large v3 Turbo (Q5)',
      'q5_0',
      574_041_195,
      700,
      'Kleinster Download, geringster Speicherbedarf. Empfohlen für den Einstieg.',
    ),
    whisperModel(
      'large-v3-turbo-q8_0',
      'Large v3 Turbo (Q8)',
      'q8_0',
      874_188_075,
      1000,
      'Guter Mittelweg zwischen Grösse und Genauigkeit.',
    ),
    whisperModel(
      'large-v3-turbo',
      'Large v3 Turbo (F16)',
      'f16',
      1_624_555_275,
      1700,
      'Volle Genauigkeit. Auf einer Karte mit 12 GB unproblematisch.',
    ),
  ];
}

export function vadModel(): ModelInfo {
  return {
    ...whisperModel(
      'silero-v6.2.0',
      'Sprachaktivitätserkennung (Silero v6.2)',
      'f32',
      885_098,
      4,
      'Erkennt, wo gesprochen wurde. Verkürzt jedes Diktat um Anlauf und Auslauf und verhindert erfundenen Text bei Stille.',
    ),
    repo: 'ggml-org/whisper-vad',
    revision: '9ffd54a1e1ee413ddf265af9913beaf518d1639b',
  };
}

export function usageSummary(): UsageSummary {
  const week = ['2026-12-14', '2026-12-15', '2026-12-16', '2026-12-17', '2026-12-18', '2026-12-19', '2026-12-20'];
  return {
    totalWords: 1234,
    totalDictations: 56,
    wordsPerMinute: 118,
    streakDays: 3,
    bestStreakDays: 7,
    wordsThisWeek: 420,
    firstDay: '2026-11-02',
    wordsToday: 120,
    dailyGoal: 500,
    week: week.map((date, i) => ({ date, words: i < 2 ? 150 * (i + 1) : 0 })),
    hours: [{ hour: 9, words: 200 }],
    topWords: [{ word: 'Projekt', count: 12 }],
    topTargets: [{ name: 'notepad.exe', count: 30 }],
    targetsTotal: 30,
  };
}

export function addon(id: string, name: string, change: Partial<AddonInfo> = {}): AddonInfo {
  return {
    formatVersion: 1,
    id,
    name,
    version: '1.0.0',
    description: '',
    author: null,
    entry: `${id}.exe`,
    icon: null,
    events: ['transcript.final'],
    settings: [],
    view: { label: name, empty: null },
    path: `/tmp/zarvo/addons/${id}`,
    enabled: true,
    running: true,
    problem: null,
    iconData: null,
    source: null,
    packageSha256: null,
    ...change,
  };
}

export function addonViewData(): AddonViewData {
  return {
    note: null,
    items: [
      {
        id: 'eintrag-1',
        title: 'Letzter Eintrag',
        text: 'Beispieltext aus dem Add-on.',
        meta: 'vor 2 Minuten',
        actions: [{ id: 'kopieren', label: 'Kopieren', danger: false, icon: 'copy' }],
      },
    ],
    actions: [{ id: 'leeren', label: 'Alles löschen', danger: true, icon: null }],
  };
}

export const CUDA_STATUS: CudaStatus = {
  state: 'missing',
  version: '12.9.1.4',
  downloadBytes: 480_000_000,
  installedBytes: 620_000_000,
  bytesOnDisk: 0,
  driverPresent: false,
  advice: { usable: false, recommended: false, gpu: null, reason: 'Keine NVIDIA-Grafikkarte gefunden.' },
};

export const HARDWARE: HardwareInfo = {
  system: { cpu: 'Testprozessor', physicalCores: 4, logicalCores: 8, totalRamMb: 16_384, availableRamMb: 8_192 },
  gpu: null,
  compiledBackend: 'cpu',
};

export const dictationMetrics = (change: Partial<DictationMetrics> = {}): DictationMetrics => ({
  hotkeyToRecordingMs: 40,
  recordingMs: 3000,
  transcriptionMs: 900,
  postProcessingMs: null,
  injectionMs: 60,
  totalMs: 4000,
  audioMs: 6000,
  realtimeFactor: 6.7,
  ...change,
});

export const verlaufEintrag = (change: Partial<VerlaufEintrag> = {}): VerlaufEintrag => ({
  zeitpunktMs: 0,
  anbieter: 'gemini',
  modell: 'gemini-3.5-flash-lite',
  auftrag: 'Korrektur',
  ergebnis: 'übernommen',
  grund: null,
  weg: null,
  angenommenNachMs: null,
  dauerMs: 800,
  zeitlimitMs: 4000,
  zeitlimitGerissen: false,
  ...change,
});

