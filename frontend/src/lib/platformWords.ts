// The words for the operating system the program runs on. The pages' texts
// name the system's own parts (its start at login, its key store, its
// default device, the Super key); each build shows the words of its own
// system, chosen when the pages are built. Stored key combinations keep
// their names ("Win"); only what the user reads changes.

export type Platform = 'windows' | 'linux';

export interface PlatformWords {
  startWithSystem: string;
  // Where secrets are kept, after "im"/"Im".
  credentialStore: string;
  defaultDevice: string;
  // The default device's hint in device lists and reports.
  systemDefault: string;
  defaultDeviceHint: string;
  followsSystemSettings: string;
  notifications: string;
  // The file of the CUDA build that the processor build hands over to.
  cudaProgram: string;
  systemShortcut: string;
  // The key cap of the key that the stored combinations call "Win".
  superKey: string;
  superKeyNoun: string;
  layoutSwitch: string;
  systemVersion: string;
  // Example program file names for the prompt targets, as the system names
  // its programs.
  promptTargetsExample: string;
}

export const PLATFORM_WORDS: Record<Platform, PlatformWords> = {
  windows: {
    startWithSystem: 'Mit Windows starten',
    credentialStore: 'Windows Credential Manager',
    defaultDevice: 'Standardgerät von Windows',
    systemDefault: 'Windows-Standard',
    defaultDeviceHint: 'Was Windows gerade als Aufnahmegerät führt',
    followsSystemSettings: 'Folgt dem, was in den Windows-Einstellungen gewählt ist',
    notifications: 'Kurze Windows-Meldungen bei Fehlern',
    cudaProgram: 'zarvo-voice-cuda.exe',
    systemShortcut: 'ein Windows-Kürzel',
    superKey: 'Win',
    superKeyNoun: 'die Windows-Taste',
    layoutSwitch: 'Windows benutzt Win + Leertaste selbst',
    systemVersion: 'Windows-Fassung',
    promptTargetsExample: 'claude.exe, antigravity.exe',
  },
  linux: {
    startWithSystem: 'Beim Anmelden starten',
    credentialStore: 'Schlüsselbund des Systems',
    defaultDevice: 'Standardgerät des Systems',
    systemDefault: 'System-Standard',
    defaultDeviceHint: 'Was das System gerade als Aufnahmegerät führt',
    followsSystemSettings: 'Folgt dem, was in den Systemeinstellungen gewählt ist',
    notifications: 'Kurze Systemmeldungen bei Fehlern',
    cudaProgram: 'zarvo-voice-cuda',
    systemShortcut: 'ein Kürzel des Systems',
    superKey: 'Super',
    superKeyNoun: 'die Super-Taste',
    layoutSwitch: 'Viele Desktops benutzen Super + Leertaste selbst',
    systemVersion: 'Fassung des Betriebssystems',
    promptTargetsExample: 'claude, antigravity',
  },
};

declare const __ZARVO_PLATFORM__: Platform;

export const PLATFORM: Platform = __ZARVO_PLATFORM__;

export const words: PlatformWords = PLATFORM_WORDS[PLATFORM];
