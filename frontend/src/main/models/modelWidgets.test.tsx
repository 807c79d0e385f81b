import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { fakeBackend, settle } from '../../../tests/fake';
import { appStore } from '../../lib/appStore';
import type { ModelInfo } from '../../lib/types';
import { ipcError } from '../../testing/fakeBackend';
import { CUDA_STATUS, defaultSettings, vadModel, whisperModels } from '../../testing/records';
import { CudaRuntimeCard } from './CudaRuntimeCard';
import { ModelListCard } from './ModelListCard';
import { ModelSetupPanel } from './ModelSetupPanel';
import { VadModelCard } from './VadModelCard';

const withVad = (state: ModelInfo['state'], vadEnabled: boolean) => {
  const settings = defaultSettings();
  appStore.setState({ vadModel: { ...vadModel(), state }, settings: { ...settings, audio: { ...settings.audio, vadEnabled } } });
};

describe('VadModelCard', () => {
  it.each<[ModelInfo['state'], boolean, string, RegExp | null]>([
    ['missing', true, 'Nicht vorhanden', /^Die Sprachaktivitätserkennung ist eingeschaltet, aber das Modell fehlt\./],
    ['ready', false, 'Abgeschaltet', /^Das Modell liegt bereit, ist aber unter „Stimme" abgeschaltet\.$/],
    ['ready', true, 'In Betrieb', null],
    ['unverified', false, 'Ungeprüft', null],
  ])('%s with detection %s reads %s', (state, on, word, hint) => {
    fakeBackend();
    withVad(state, on);
    render(<VadModelCard />);
    expect(screen.getByText(word)).toBeInTheDocument();
    if (hint) expect(screen.getByText(hint)).toBeInTheDocument();
    else expect(screen.queryByText(/Sprachaktivitätserkennung ist eingeschaltet|liegt bereit/)).not.toBeInTheDocument();
    expect(screen.queryByRole('button', { name: /löschen$/ }) !== null).toBe(state !== 'missing');
  });

  it('reports a failed download as not recoverable and clears the progress afterwards', async () => {
    const backend = fakeBackend();
    backend.fail('download_model', ipcError('model_download', 'Netz weg', 'Später erneut', true));
    withVad('missing', true);
    appStore.setState({ modelProgress: { modelId: 'large-v3-turbo', phase: 'downloading', doneBytes: 1, totalBytes: 2 } });
    render(<VadModelCard />);
    await userEvent.click(screen.getByRole('button', { name: 'Herunterladen' }));
    await settle();
    expect(appStore.getState().error).toEqual({ kind: 'model_download', message: 'Netz weg', hint: 'Später erneut', recoverable: false });
    expect(appStore.getState().modelProgress).toBeNull();
    expect(backend.callsOf('get_models').length).toBeGreaterThan(0);
  });
});

describe('CudaRuntimeCard', () => {
  it('offers resuming and deleting a partial runtime and hands every status to its page', async () => {
    const backend = fakeBackend();
    const partial = { ...CUDA_STATUS, state: 'partial' as const, driverPresent: true, advice: { ...CUDA_STATUS.advice, gpu: 'RTX 3060' } };
    backend.respond('get_cuda_status', () => partial);
    const reports: unknown[] = [];
    render(<CudaRuntimeCard onReport={(s) => reports.push(s)} />);
    await settle();
    expect(screen.getByText('RTX 3060')).toBeInTheDocument();
    expect(screen.getByText('Unvollständig')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Grafikbeschleunigung entfernen' })).toBeInTheDocument();
    backend.fail('install_cuda_runtime', 'kaputt');
    await userEvent.click(screen.getByRole('button', { name: 'Fortsetzen' }));
    await settle();
    expect(appStore.getState().error).toEqual({ kind: 'unknown', message: 'kaputt', hint: null, recoverable: true });
    expect(reports).toHaveLength(2);
  });

  it('shows nothing without a driver and reports null when the query fails', async () => {
    const backend = fakeBackend();
    backend.fail('get_cuda_status', 'nein');
    const reports: unknown[] = [];
    const { container } = render(<CudaRuntimeCard onReport={(s) => reports.push(s)} />);
    await settle();
    expect(container).toBeEmptyDOMElement();
    expect(reports).toEqual([null]);
  });
});

describe('ModelListCard', () => {
  it('saves the whole record with the new model before it loads the engine', async () => {
    const backend = fakeBackend();
    const models = whisperModels().map((m) => ({ ...m, state: 'ready' as const }));
    appStore.setState({ models, settings: defaultSettings() });
    render(<ModelListCard />);
    const verwenden = screen.getAllByRole('button', { name: 'Verwenden' });
    expect(verwenden).toHaveLength(2);
    await userEvent.click(verwenden[0]);
    await settle();
    const saved = backend.callsOf('save_settings')[0].args.settings as ReturnType<typeof defaultSettings>;
    expect(saved.whisper.model).toBe('large-v3-turbo-q5_0');
    expect(saved.audio).toEqual(defaultSettings().audio);
    const order = backend.calls.map((c) => c.cmd).filter((c) => c === 'save_settings' || c === 'load_engine');
    expect(order).toEqual(['save_settings', 'load_engine']);
    expect(appStore.getState().settings?.whisper.model).toBe('large-v3-turbo-q5_0');
  });

  it('offers taking over a damaged preinstalled model', () => {
    fakeBackend();
    appStore.setState({ models: [{ ...whisperModels()[0], state: 'damaged', bundled: true }], settings: defaultSettings() });
    render(<ModelListCard />);
    expect(screen.getByRole('button', { name: 'Übernehmen' })).toBeInTheDocument();
    expect(screen.getByText('Beschädigt')).toBeInTheDocument();
  });
});

describe('ModelSetupPanel', () => {
  it.each([
    [0, '0'],
    [1, '100'],
  ])('with an unknown total and %i bytes done shows %s %%', (doneBytes, percent) => {
    fakeBackend();
    appStore.setState({
      models: whisperModels(),
      modelProgress: { modelId: 'large-v3-turbo', phase: 'downloading', doneBytes, totalBytes: 0 },
    });
    render(<ModelSetupPanel />);
    expect(screen.getByRole('heading', { name: 'Das Sprachmodell wird geholt' })).toBeInTheDocument();
    expect(screen.getByRole('progressbar', { name: 'Fortschritt des Downloads' })).toHaveAttribute('aria-valuenow', percent);
    expect(screen.getByText('Large v3 Turbo (F16)')).toBeInTheDocument();
  });

  it('lists the models while nothing loads', () => {
    fakeBackend();
    appStore.setState({ models: whisperModels(), settings: defaultSettings() });
    render(<ModelSetupPanel />);
    expect(screen.getByRole('heading', { name: 'Noch kein Sprachmodell bereit' })).toBeInTheDocument();
    expect(screen.getAllByRole('button', { name: 'Herunterladen' })).toHaveLength(3);
  });
});
