import { describe, expect, it, vi } from 'vitest';
import { emit, fakeBackend, settle, startStore } from '../../tests/fake';
import { ipcError } from '../testing/fakeBackend';
import { whisperModels } from '../testing/records';
import { appStore, STARTUP_HINT } from './appStore';
import { IpcError } from './bridge/ipc';

describe('start sequence', () => {
  it('fills the store from the back end and asks for updates when the settings want it', async () => {
    const backend = fakeBackend();
    await startStore();
    const state = appStore.getState();
    expect(state).toMatchObject({ ready: true, sessionState: 'idle', error: null, addons: [] });
    expect(state.settings?.hotkey.dictation).toBe('Ctrl+Win');
    expect(state.models.map((m) => m.id)).toEqual(whisperModels().map((m) => m.id));
    expect(state.vadModel?.id).toBe('silero-v6.2.0');
    expect(state.usage?.dailyGoal).toBe(500);
    await settle();
    expect(backend.callsOf('check_update')).toHaveLength(1);
    expect(appStore.getState().updateInfo?.available).toBe(false);
  });

  it('does not ask for updates when the automatic check is off', async () => {
    const backend = fakeBackend({ settings: (s) => ({ ...s, general: { ...s.general, autoUpdateCheck: false } }) });
    await startStore();
    await settle();
    expect(backend.callsOf('check_update')).toHaveLength(0);
  });

  it('keeps going with fallbacks when the secondary calls fail', async () => {
    const backend = fakeBackend();
    for (const cmd of ['get_engine_status', 'get_models', 'get_vad_model', 'get_usage_stats', 'list_addons'])
      backend.fail(cmd, ipcError('internal', 'Interner Fehler: x'));
    await startStore();
    expect(appStore.getState()).toMatchObject({
      ready: true,
      error: null,
      engineStatus: null,
      models: [],
      vadModel: null,
      usage: null,
      addons: [],
    });
  });

  it('reports a failed get_settings as a start error and leaves the settings empty', async () => {
    const backend = fakeBackend();
    backend.fail('get_settings', ipcError('internal', 'Interner Fehler: Sperre vergiftet'));
    await startStore();
    expect(appStore.getState()).toMatchObject({
      ready: true,
      settings: null,
      error: {
        kind: 'startup',
        message: 'Interner Fehler: Sperre vergiftet',
        hint: STARTUP_HINT,
        recoverable: false,
      },
    });
    expect(backend.callsOf('get_engine_status')).toHaveLength(0);
  });

  it('keeps the store current from events until its subscriptions are ended', async () => {
    const backend = fakeBackend();
    const end = await startStore();
    await emit(backend, 'state_changed', 'recording');
    await emit(backend, 'error', ipcError('audio', 'Kein Ton'));
    await emit(backend, 'model_progress', { modelId: 'large-v3-turbo', phase: 'downloading', doneBytes: 1, totalBytes: 2 });
    expect(appStore.getState()).toMatchObject({
      sessionState: 'recording',
      error: { kind: 'audio', message: 'Kein Ton' },
      modelProgress: { doneBytes: 1 },
    });

    const before = backend.callsOf('get_models').length;
    await emit(backend, 'engine_status', { loaded: true, loading: false, descriptor: null, compiledBackend: 'cpu', note: null });
    expect(appStore.getState().engineStatus?.loaded).toBe(true);
    expect(backend.callsOf('get_models').length).toBe(before + 1);

    end();
    await emit(backend, 'state_changed', 'processing');
    expect(appStore.getState().sessionState).toBe('recording');
  });
});

describe('refreshModels', () => {
  it('keeps the previous list and warns when the reply is not a list', async () => {
    const backend = fakeBackend();
    const previous = whisperModels().slice(0, 1);
    appStore.setState({ models: previous });
    backend.respond('get_models', () => ({ unexpected: true }));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await appStore.refreshModels();
    expect(appStore.getState().models).toBe(previous);
    expect(warn).toHaveBeenCalledWith('Unerwartete Modelliste, vorherige bleibt bestehen', { unexpected: true });
    warn.mockRestore();
  });

  it('replaces the lists on success', async () => {
    fakeBackend();
    await appStore.refreshModels();
    await settle();
    expect(appStore.getState().models).toHaveLength(3);
    expect(appStore.getState().vadModel?.id).toBe('silero-v6.2.0');
  });
});

describe('loadAiModels and loadCodexLimits', () => {
  it('asks the lister once unless forced', async () => {
    const backend = fakeBackend();
    await Promise.all([appStore.loadAiModels('codex'), appStore.loadAiModels('codex')]);
    await appStore.loadAiModels('codex');
    expect(backend.callsOf('list_codex_models')).toHaveLength(1);
    expect(appStore.getState().aiModels.codex).toEqual({
      items: [{ id: 'codex-mini', label: 'Codex Mini' }],
      fetched: true,
      attempted: true,
      loading: false,
    });
    await appStore.loadAiModels('codex', { force: true });
    expect(backend.callsOf('list_codex_models')).toHaveLength(2);
    expect(backend.callsOf('list_gemini_models')).toHaveLength(0);
  });

  it('keeps the old items on failure, marks the attempt and hands the error to the caller', async () => {
    const backend = fakeBackend();
    backend.respond('list_openai_models', () => [{ id: 'eigenes-modell', displayName: 'Eigenes Modell', description: '' }]);
    await appStore.loadAiModels('openai_compatible');
    backend.fail('list_openai_models', ipcError('gemini_unreachable', 'Nicht erreichbar'));
    const items = appStore.getState().aiModels.openai_compatible.items;
    expect(items.map((m) => m.id)).toEqual(['eigenes-modell']);
    const failure = await appStore.loadAiModels('openai_compatible', { force: true }).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(IpcError);
    expect(failure).toMatchObject({ kind: 'gemini_unreachable' });
    expect(appStore.getState().aiModels.openai_compatible).toMatchObject({ items, attempted: true, loading: false });
  });

  it('stores the codex limits under value', async () => {
    const backend = fakeBackend();
    await appStore.loadCodexLimits();
    await appStore.loadCodexLimits();
    expect(backend.callsOf('get_codex_limits')).toHaveLength(1);
    expect(appStore.getState().codexLimits).toMatchObject({ value: { planType: null }, fetched: true });
  });
});

describe('add-on list', () => {
  it('falls back to a plain refresh when sync fails', async () => {
    const backend = fakeBackend();
    backend.fail('sync_addons', ipcError('addon', 'kaputt'));
    await appStore.syncAddons();
    expect(backend.callsOf('list_addons')).toHaveLength(1);
  });
});
