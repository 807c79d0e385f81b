import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { controlVisibility, emit, fakeBackend, settle } from '../../../tests/fake';
import { appStore } from '../../lib/appStore';
import type { CudaStatus, Settings } from '../../lib/types';
import { APP_INFO, CUDA_STATUS, defaultSettings, whisperModels } from '../../testing/records';
import { Onboarding } from './Onboarding';
import {
  activeSteps,
  doneModelRow,
  forwardLabel,
  greetingSuffix,
  hotkeyMessage,
  nameNeedsSaving,
  nextStep,
  preparingTexts,
  previousStep,
  stepDots,
} from './onboardingRules';

const usable: CudaStatus = { ...CUDA_STATUS, driverPresent: true, advice: { usable: true, recommended: true, gpu: 'RTX 4070', reason: null } };

describe('the guide rules', () => {
  it.each([
    ['no report', null, ['name', 'microphone', 'model', 'hotkey', 'mithelfen', 'done']],
    ['a card that cannot be used', CUDA_STATUS, ['name', 'microphone', 'model', 'hotkey', 'mithelfen', 'done']],
    ['a usable card', usable, ['name', 'microphone', 'compute', 'model', 'hotkey', 'mithelfen', 'done']],
  ])('with %s walks %j', (_, cuda, steps) => {
    expect(activeSteps(cuda as CudaStatus | null)).toEqual(steps);
  });

  it('goes one step either way and ends after done', () => {
    const steps = activeSteps(null);
    expect(nextStep(steps, 'microphone')).toBe('model');
    expect(previousStep(steps, 'model')).toBe('microphone');
    expect(previousStep(steps, 'name')).toBeNull();
    expect(nextStep(steps, 'done')).toBeNull();
  });

  it.each([
    ['name', false, 'Weiter'],
    ['hotkey', false, 'Überspringen'],
    ['hotkey', true, 'Weiter'],
    ['done', false, 'Zarvo Dedev öffnen'],
  ] as const)('the forward button on %s (tried %s) reads %s', (step, tried, label) => {
    expect(forwardLabel(step, tried)).toBe(label);
  });

  it('lights the compute dot together with the later steps even when compute is left out', () => {
    expect(stepDots('model').map((d) => [d.wide, d.lit])).toEqual([
      [false, true],
      [false, true],
      [false, true],
      [true, true],
      [false, false],
      [false, false],
      [false, false],
    ]);
  });

  it.each([
    ['  ', null, false, ''],
    [' Alex ', 'Alex', false, ', Alex'],
    ['Alex', null, true, ', Alex'],
    ['', undefined, false, ''],
    ['Bo', 'Alex', true, ', Bo'],
  ])('the name %j against the stored %j: save %s, greeting %j', (field, stored, save, greeting) => {
    expect(nameNeedsSaving(field, stored)).toBe(save);
    expect(greetingSuffix(field)).toBe(greeting);
  });

  it.each([
    [false, false, null, true, 'Der Tastenhook ist nicht aktiv'],
    [true, false, null, false, 'Klappt es nicht, geht es auch ohne'],
    [true, true, null, false, 'Angekommen. Gleich steht hier, was erkannt wurde.'],
    [true, true, '  ', false, 'Es wurde nichts erkannt.'],
    [true, true, 'Hallo Welt', false, '„Hallo Welt" — mehr ist es nicht.'],
  ])('keys arrive %s, tried %s, recognised %j', (keys, tried, text, amber, start) => {
    const message = hotkeyMessage(keys, tried, text);
    expect(message.amber).toBe(amber);
    expect(message.text.startsWith(start)).toBe(true);
  });

  it('names the model row of the last step by readiness and progress', () => {
    const progress = { modelId: 'm', phase: 'downloading' as const, doneBytes: 1_048_576, totalBytes: 4_194_304 };
    expect(doneModelRow('Q5', true, null)).toEqual({ title: 'Q5 bereit', detail: 'Bereit für das erste Diktat', fraction: 1 });
    expect(doneModelRow('Q5', false, progress)).toEqual({ title: 'Q5 wird geladen', detail: '1 MB / 4 MB', fraction: 0.25 });
    expect(doneModelRow('Q5', false, null).detail).toBe('Der Download lässt sich unter „Modelle“ starten');
  });

  it('names the graphics runtime on the preparing screen', () => {
    const runtime = { modelId: 'cuda-runtime', phase: 'verifying' as const, doneBytes: 1, totalBytes: 1 };
    expect(preparingTexts(runtime, 'Q5', ', Alex')).toMatchObject({ title: 'Gleich geht es los, Alex', label: 'Grafikbeschleunigung', button: 'Trotzdem öffnen' });
    expect(preparingTexts(null, 'Q5', '')).toMatchObject({ title: 'Alles bereit', button: 'Zarvo Dedev öffnen' });
  });
});

function showGuide(change: (s: Settings) => Settings = (s) => s) {
  appStore.setState({ ready: true, settings: change(defaultSettings()), appInfo: APP_INFO, models: whisperModels() });
  render(<Onboarding />);
}

const forward = (name: RegExp | string = /^(Weiter|Überspringen)$/) => userEvent.click(screen.getByRole('button', { name }));

async function walkTo(heading: string) {
  while (!screen.queryByRole('heading', { name: new RegExp(heading) })) {
    await forward();
    await settle();
  }
}

describe('Onboarding', () => {
  it('saves a blank name as nothing and runs the monitor only on the microphone step', async () => {
    const backend = fakeBackend({ settings: (s) => ({ ...s, general: { ...s.general, userName: 'Alt' } }) });
    showGuide((s) => ({ ...s, general: { ...s.general, userName: 'Alt' } }));
    await settle();
    await userEvent.clear(screen.getByRole('textbox', { name: 'Wie sollen wir dich ansprechen?' }));
    await userEvent.type(screen.getByRole('textbox'), '   {Enter}');
    await settle();
    expect((backend.callsOf('save_settings')[0].args.settings as Settings).general.userName).toBeNull();
    expect(screen.getByRole('heading', { name: 'Schön, dich zu treffen. Welches Mikrofon?' })).toBeInTheDocument();
    expect(backend.callsOf('start_input_monitor')).toEqual([{ cmd: 'start_input_monitor', args: { device: null } }]);
    expect(screen.getByText('48.0 kHz · 2 Kanäle · Standard')).toBeInTheDocument();
    await forward();
    await settle();
    expect(backend.callsOf('stop_input_monitor').length).toBeGreaterThan(0);
    expect(screen.getByRole('heading', { name: 'Modell wählen' })).toBeInTheDocument();
  });

  it('rests the monitor of the microphone step while the window is hidden and runs it again when it shows', async () => {
    const show = controlVisibility();
    const backend = fakeBackend();
    showGuide();
    await settle();
    await walkTo('Welches Mikrofon');
    expect(backend.callsOf('start_input_monitor')).toHaveLength(1);
    await show('hidden');
    expect(backend.callsOf('stop_input_monitor')).toHaveLength(1);
    await show('visible');
    expect(backend.callsOf('start_input_monitor')).toHaveLength(2);
    vi.restoreAllMocks();
  });

  it('starts the download of a chosen model and shows a failure with the retry hint', async () => {
    const backend = fakeBackend();
    backend.fail('download_model', 'Die Prüfsumme passt nicht.');
    showGuide();
    await settle();
    await walkTo('Modell wählen');
    await userEvent.click(screen.getByRole('radio', { name: /Large v3 Turbo \(Q5\)/ }));
    await emit(backend, 'model_progress', { modelId: 'large-v3-turbo-q5_0', phase: 'verifying', doneBytes: 5, totalBytes: 5 });
    await settle();
    expect(backend.callsOf('download_model')).toEqual([{ cmd: 'download_model', args: { id: 'large-v3-turbo-q5_0' } }]);
    expect((backend.callsOf('save_settings').at(-1)!.args.settings as Settings).whisper.model).toBe('large-v3-turbo-q5_0');
    const alert = screen.getByRole('alert');
    expect(alert).toHaveTextContent('Die Prüfsumme passt nicht.');
    expect(alert).toHaveTextContent('Der Download lässt sich unter „Modelle“ erneut starten.');
    expect(appStore.getState().modelProgress).toBeNull();
    await userEvent.click(within(alert).getByRole('button', { name: 'Meldung schliessen' }));
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
  });

  it('saves the choice but starts no download while another one reports progress', async () => {
    const backend = fakeBackend();
    showGuide();
    await settle();
    await walkTo('Modell wählen');
    act(() => appStore.setState({ modelProgress: { modelId: 'cuda-runtime', phase: 'downloading', doneBytes: 1, totalBytes: 9 } }));
    await userEvent.click(screen.getByRole('radio', { name: /Large v3 Turbo \(Q8\)/ }));
    await settle();
    expect(backend.callsOf('download_model')).toEqual([]);
    expect(appStore.getState().settings?.whisper.model).toBe('large-v3-turbo-q8_0');
  });

  it('asks about the compute path only for a usable card and installs the runtime for the GPU', async () => {
    const backend = fakeBackend({ settings: (s) => ({ ...s, whisper: { ...s.whisper, backend: 'cpu' } }) });
    backend.respond('get_cuda_status', () => usable);
    showGuide((s) => ({ ...s, whisper: { ...s.whisper, backend: 'cpu' } }));
    await settle();
    await walkTo('Rechenpfad');
    // The figure is the release's own download, not a fixed number.
    expect(screen.getByText(/In diesem Rechner steckt eine RTX 4070\..*einmalig rund 458 MB von NVIDIA geladen\./)).toBeInTheDocument();
    await userEvent.click(screen.getByRole('radio', { name: /Grafikkarte/ }));
    await settle();
    const order = backend.calls.map((c) => c.cmd).filter((c) => ['save_settings', 'install_cuda_runtime'].includes(c));
    expect(order).toEqual(['save_settings', 'install_cuda_runtime']);
    expect(appStore.getState().settings?.whisper.backend).toBe('auto');
  });

  it('turns the consent on only after the installation id exists, and keeps it off when that fails', async () => {
    const backend = fakeBackend();
    showGuide();
    await settle();
    await walkTo('Mithelfen');
    backend.fail('start_telemetry', 'offline');
    await userEvent.click(screen.getByRole('switch', { name: 'Anonyme Nutzungsdaten senden' }));
    await settle();
    expect(backend.callsOf('save_settings').some((c) => (c.args.settings as Settings).privacy.shareUsageData)).toBe(false);
    backend.respond('start_telemetry', () => 'id');
    await userEvent.click(screen.getByRole('switch', { name: 'Anonyme Nutzungsdaten senden' }));
    await settle();
    expect(appStore.getState().settings?.privacy.shareUsageData).toBe(true);
    await userEvent.click(screen.getByRole('switch', { name: 'Anonyme Nutzungsdaten senden' }));
    await settle();
    const tail = backend.calls.map((c) => c.cmd).slice(-2);
    expect(tail).toEqual(['save_settings', 'delete_telemetry_data']);
  });

  it('marks the try once a recording starts and shows what was recognised', async () => {
    const backend = fakeBackend();
    showGuide();
    await settle();
    await walkTo('Probier die Tastenkombination');
    expect(screen.getByRole('button', { name: 'Überspringen' })).toBeInTheDocument();
    await emit(backend, 'state_changed', 'recording');
    act(() => appStore.setSessionState('recording'));
    expect(screen.getByText('Angekommen. Gleich steht hier, was erkannt wurde.')).toBeInTheDocument();
    act(() => appStore.setLastTranscript({ text: 'Hallo Welt', language: 'de', metrics: null, nachbearbeitung: null, inserted: true }));
    expect(screen.getByText('„Hallo Welt" — mehr ist es nicht.')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Weiter' })).toBeInTheDocument();
  });

  it('on a guide run again shows only what this try recognised, not the earlier dictation', async () => {
    const backend = fakeBackend();
    act(() => appStore.setLastTranscript({ text: 'Vom letzten Mal', language: 'de', metrics: null, nachbearbeitung: null, inserted: true }));
    showGuide();
    await settle();
    await walkTo('Probier die Tastenkombination');
    await emit(backend, 'state_changed', 'recording');
    act(() => appStore.setSessionState('recording'));
    expect(screen.queryByText(/Vom letzten Mal/)).not.toBeInTheDocument();
    expect(screen.getByText('Angekommen. Gleich steht hier, was erkannt wurde.')).toBeInTheDocument();
    act(() => appStore.setLastTranscript({ text: 'Jetzt neu', language: 'de', metrics: null, nachbearbeitung: null, inserted: true }));
    expect(screen.getByText('„Jetzt neu" — mehr ist es nicht.')).toBeInTheDocument();
  });

  // On a Wayland desktop the X11 hook may not run at all while the desktop's
  // portal or its key bindings (through the remote control) carry the keys.
  it.each([
    ['x11', false, 'Der Tastenhook ist nicht aktiv'],
    ['x11', true, 'Klappt es nicht, geht es auch ohne'],
    ['portal', false, 'Klappt es nicht, geht es auch ohne'],
    ['fernbedienung', false, 'Klappt es nicht, geht es auch ohne'],
  ] as const)('on the key step with the keys going by %s and the hook running %s says %j', async (way, hook, start) => {
    const backend = fakeBackend();
    backend.respond('get_hotkey_way', () => ({ way, portalRefusal: null, swayLines: [], desktopCommands: [] }));
    appStore.setState({ ready: true, settings: defaultSettings(), appInfo: { ...APP_INFO, hotkeyActive: hook }, models: whisperModels() });
    render(<Onboarding />);
    await settle();
    await walkTo('Probier die Tastenkombination');
    await settle();
    expect(screen.getByText(new RegExp('^' + start))).toBeInTheDocument();
    expect(backend.callsOf('get_hotkey_way').length).toBeGreaterThan(0);
  });

  it('finishes with one save of the name and the completed flag', async () => {
    const backend = fakeBackend();
    showGuide();
    await settle();
    await userEvent.type(screen.getByRole('textbox'), ' Alex ');
    await walkTo('Fertig');
    expect(screen.getByRole('heading', { name: 'Fertig, Alex.' })).toBeInTheDocument();
    await forward('Zarvo Dedev öffnen');
    await settle();
    const last = backend.callsOf('save_settings').at(-1)!.args.settings as Settings;
    expect(last.general).toMatchObject({ userName: 'Alex', onboardingCompleted: true });
  });
});
