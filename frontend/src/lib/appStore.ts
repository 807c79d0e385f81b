import * as api from './bridge/commands';
import * as events from './bridge/events';
import { toIpcError, messageOf, type IpcErrorData } from './bridge/ipc';
import { createStore, useStore } from './store';
import type {
  AddonInfo,
  Anbieter,
  AppInfo,
  CodexLimits,
  EngineStatus,
  ModelInfo,
  ModelProgress,
  ProviderModel,
  SessionState,
  Settings,
  ToolModel,
  Transcript,
  UpdateInfo,
  UsageSummary,
} from './types';

export interface Slice<T> {
  fetched: boolean;
  attempted: boolean;
  loading: boolean;
  value: T;
}

export interface ModelListSlice {
  items: (ProviderModel | ToolModel)[];
  fetched: boolean;
  attempted: boolean;
  loading: boolean;
}

export interface AppState {
  sessionState: SessionState;
  appInfo: AppInfo | null;
  settings: Settings | null;
  error: IpcErrorData | null;
  ready: boolean;
  engineStatus: EngineStatus | null;
  models: ModelInfo[];
  vadModel: ModelInfo | null;
  modelProgress: ModelProgress | null;
  lastTranscript: Transcript | null;
  usage: UsageSummary | null;
  updateInfo: UpdateInfo | null;
  aiModels: Record<Anbieter, ModelListSlice>;
  codexLimits: Slice<CodexLimits | null>;
  addons: AddonInfo[];
}

const PROVIDERS: Anbieter[] = ['gemini', 'antigravity', 'codex', 'openrouter', 'openai_compatible'];

const MODEL_LISTERS: Record<Anbieter, () => Promise<(ProviderModel | ToolModel)[]>> = {
  gemini: api.listGeminiModels,
  antigravity: api.listAntigravityModels,
  codex: api.listCodexModels,
  openrouter: api.listOpenrouterModels,
  openai_compatible: api.listOpenaiModels,
};

export const STARTUP_HINT = 'Starte Zarvo Dedev neu. Bleibt der Fehler bestehen, prüfe die Protokolldatei.';

export function initialAppState(): AppState {
  const emptyList = (): ModelListSlice => ({ items: [], fetched: false, attempted: false, loading: false });
  return {
    sessionState: 'idle',
    appInfo: null,
    settings: null,
    error: null,
    ready: false,
    engineStatus: null,
    models: [],
    vadModel: null,
    modelProgress: null,
    lastTranscript: null,
    usage: null,
    updateInfo: null,
    aiModels: Object.fromEntries(PROVIDERS.map((p) => [p, emptyList()])) as Record<Anbieter, ModelListSlice>,
    codexLimits: { value: null, fetched: false, attempted: false, loading: false },
    addons: [],
  };
}

const store = createStore<AppState>(initialAppState());

const fallback = <T>(promise: Promise<T>, value: T): Promise<T> => promise.catch(() => value);

/**
 * Shared load scheme of the lazily fetched lists: one load at a time, only one
 * attempt unless forced, a failure keeps the old value and goes to the caller.
 */
async function loadOnce<S extends { loading: boolean; attempted: boolean }>(
  read: () => S,
  write: (change: Partial<S>) => void,
  fetch: () => Promise<Partial<S>>,
  force: boolean,
) {
  const slice = read();
  if (slice.loading || (slice.attempted && !force)) return;
  write({ loading: true } as Partial<S>);
  try {
    const loaded = await fetch();
    write({ ...loaded, fetched: true, attempted: true, loading: false });
  } catch (error) {
    write({ attempted: true, loading: false } as Partial<S>);
    throw toIpcError(error);
  }
}

export const appStore = {
  ...store,

  setSessionState: (sessionState: SessionState) => store.setState({ sessionState }),
  setError: (error: IpcErrorData | null) => store.setState({ error }),
  setSettings: (settings: Settings) => store.setState({ settings }),
  setLastTranscript: (lastTranscript: Transcript | null) => store.setState({ lastTranscript }),
  setUpdateInfo: (updateInfo: UpdateInfo | null) => store.setState({ updateInfo }),
  setAddons: (addons: AddonInfo[]) => store.setState({ addons }),
  clearModelProgress: () => store.setState({ modelProgress: null }),

  async refreshAddons() {
    try {
      store.setState({ addons: await api.listAddons() });
    } catch {
      // A refresh only updates a display; the old list stays.
    }
  },

  /** An installation, update or removal answers with the new list and has changed the stored add-on settings too. */
  async takeAddonChange(addons: AddonInfo[]) {
    store.setState({ addons });
    try {
      store.setState({ settings: await api.getSettings() });
    } catch {
      // The list is shown all the same; the settings stay as they were read.
    }
  },

  async syncAddons() {
    try {
      store.setState({ addons: await api.syncAddons() });
    } catch {
      await appStore.refreshAddons();
    }
  },

  async refreshModels() {
    api.getVadModel().then(
      (vadModel) => store.setState({ vadModel }),
      () => {},
    );
    try {
      const models: unknown = await api.getModels();
      if (Array.isArray(models)) store.setState({ models });
      else console.warn('Unerwartete Modelliste, vorherige bleibt bestehen', models);
    } catch {
      // keep the previous list
    }
  },

  loadAiModels(provider: Anbieter, options: { force?: boolean } = {}) {
    const slice = () => store.getState().aiModels[provider];
    return loadOnce(
      slice,
      (change) =>
        store.setState((s) => ({ aiModels: { ...s.aiModels, [provider]: { ...s.aiModels[provider], ...change } } })),
      async () => ({ items: await MODEL_LISTERS[provider]() }),
      options.force ?? false,
    );
  },

  loadCodexLimits(options: { force?: boolean } = {}) {
    return loadOnce(
      () => store.getState().codexLimits,
      (change) => store.setState((s) => ({ codexLimits: { ...s.codexLimits, ...change } })),
      async () => ({ value: await api.getCodexLimits() }),
      options.force ?? false,
    );
  },

  initialize,
};

/** The start sequence; resolves with the function that ends every subscription it made. */
async function initialize(): Promise<() => void> {
  const unsubscribes: (() => void)[] = [];
  const endAll = () => unsubscribes.splice(0).forEach((unsubscribe) => unsubscribe());
  try {
    unsubscribes.push(await events.onStateChanged((sessionState) => store.setState({ sessionState })));
    unsubscribes.push(await events.onError((error) => store.setState({ error })));
    unsubscribes.push(
      await events.onEngineStatus((engineStatus) => {
        store.setState({ engineStatus });
        void appStore.refreshModels();
      }),
    );
    unsubscribes.push(await events.onModelProgress((modelProgress) => store.setState({ modelProgress })));
    unsubscribes.push(await events.onTranscript((lastTranscript) => store.setState({ lastTranscript })));
    unsubscribes.push(await events.onUsageUpdated((usage) => store.setState({ usage })));

    const [appInfo, settings, sessionState] = await Promise.all([
      api.getAppInfo(),
      api.getSettings(),
      api.getSessionState(),
    ]);
    const engineStatus = await fallback(api.getEngineStatus(), null);
    const models = await fallback(api.getModels(), []);
    const vadModel = await fallback(api.getVadModel(), null);
    const usage = await fallback(api.getUsageStats(), null);
    const addons = await fallback(api.listAddons(), []);

    store.setState({ appInfo, settings, sessionState, engineStatus, models, vadModel, usage, addons, ready: true });

    if (settings.general.autoUpdateCheck) {
      api.checkUpdate().then(
        (updateInfo) => store.setState({ updateInfo }),
        () => {},
      );
    }
  } catch (failure) {
    store.setState({
      ready: true,
      error: { kind: 'startup', message: messageOf(failure), hint: STARTUP_HINT, recoverable: false },
    });
  }
  return endAll;
}

export function useAppStore<S>(selector: (state: AppState) => S): S {
  return useStore(store, selector);
}
