import { render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeBackend } from '../../tests/fake';
import { CUDA_STATUS, defaultSettings, dictationMetrics, ENGINE_STATUS, HARDWARE, whisperModels } from '../testing/records';
import { PLATFORM, PLATFORM_WORDS, words, type Platform } from './platformWords';

// The pages as each build shows them: the pages' modules are loaded afresh
// with the words of that system.
async function pagesFor(platform: Platform) {
  vi.resetModules();
  vi.doMock('./platformWords', async (original) => ({
    ...(await original<typeof import('./platformWords')>()),
    PLATFORM: platform,
    words: PLATFORM_WORDS[platform],
  }));
  const [{ appStore }, { GeneralTab }, { KeyCombo }, { latencyFinding }, { CommandsCard }] = await Promise.all([
    import('./appStore'),
    import('../main/pages/settings/GeneralTab'),
    import('../main/components/KeyCombo'),
    import('../main/pages/diagnostics/diagnose'),
    import('../main/pages/ai/CommandsCard'),
  ]);
  return { appStore, GeneralTab, KeyCombo, latencyFinding, CommandsCard };
}

afterEach(() => {
  vi.doUnmock('./platformWords');
  vi.resetModules();
});

describe('platform words on the pages', () => {
  it.each<[Platform, { start: string; superKey: string; cudaProgram: string; promptTargets: string }]>([
    [
      'windows',
      { start: 'Mit Windows starten', superKey: 'Win', cudaProgram: 'zarvo-voice-cuda.exe', promptTargets: 'claude.exe, antigravity.exe' },
    ],
    ['linux', { start: 'Beim Anmelden starten', superKey: 'Super', cudaProgram: 'zarvo-voice-cuda', promptTargets: 'claude, antigravity' }],
  ])('on %s the pages name the parts of that system', async (platform, shown) => {
    const { appStore, GeneralTab, KeyCombo, latencyFinding, CommandsCard } = await pagesFor(platform);
    fakeBackend();
    appStore.setState({ ready: true, settings: defaultSettings() });

    const general = render(<GeneralTab />);
    expect(screen.getByRole('switch', { name: shown.start })).toBeInTheDocument();
    general.unmount();

    const keys = render(<KeyCombo combo="Ctrl+Win" />);
    expect(keys.container).toHaveTextContent(shown.superKey);
    keys.unmount();

    // An empty list of prompt targets shows programs named as this system
    // names them.
    const noTargets = defaultSettings();
    const commands = render(<CommandsCard settings={{ ...noTargets, gemini: { ...noTargets.gemini, auftragZiele: [] } }} />);
    expect(screen.getByRole('textbox', { name: 'Auftragsziele' })).toHaveAttribute('placeholder', shown.promptTargets);
    commands.unmount();

    // Recognition on the processor although the CUDA runtime is ready: the
    // step names the CUDA build's program file.
    const finding = latencyFinding({
      metrics: dictationMetrics({ realtimeFactor: 0.4 }),
      entry: null,
      settings: defaultSettings(),
      engine: {
        ...ENGINE_STATUS,
        compiledBackend: 'cuda',
        descriptor: { backend: 'cpu', modelId: 'large-v3-turbo', multilingual: true, whisperCpp: '1.8.3', threads: 8 },
      },
      hardware: HARDWARE,
      cuda: { ...CUDA_STATUS, state: 'ready', driverPresent: true, advice: { usable: true, recommended: true, gpu: 'RTX 3060', reason: null } },
      models: whisperModels(),
    });
    expect(finding.schritt).toBe(`Zarvo Dedev neu starten — die Weitergabe an ${shown.cudaProgram} greift erst beim nächsten Start.`);

    // No Linux page names a part of Windows.
    if (platform === 'linux') {
      for (const text of Object.values(PLATFORM_WORDS.linux)) expect(text).not.toMatch(/Windows|\bWin\b|\.exe\b/);
    }
  });

  it('are those of the system the pages were built for', () => {
    expect(words).toBe(PLATFORM_WORDS[PLATFORM]);
  });
});
