import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { emit, fakeBackend, settle, startStore } from '../../../../tests/fake';
import { appStore } from '../../../lib/appStore';
import { navStore } from '../../../lib/navStore';
import type { Settings } from '../../../lib/types';
import { addon, APP_INFO, dictationMetrics, ENGINE_STATUS, usageSummary, whisperModels } from '../../../testing/records';
import { DashboardPage } from './DashboardPage';

const readyModels = () => whisperModels().map((m, i) => (i === 0 ? { ...m, state: 'ready' as const } : m));

async function open(options: Parameters<typeof fakeBackend>[0] = {}, models = readyModels()) {
  const backend = fakeBackend(options);
  backend.respond('get_models', () => models);
  await startStore();
  render(<DashboardPage />);
  await settle();
  return backend;
}

const transcript = (change: object = {}) => ({
  text: 'Hallo Welt',
  language: 'de',
  metrics: dictationMetrics(),
  nachbearbeitung: null,
  inserted: true,
  ...change,
});

describe('DashboardPage', () => {
  it('shows the set-up panel instead of the figures while no model is ready and nothing was counted', async () => {
    const backend = await open({}, whisperModels());
    backend.respond('get_usage_stats', () => ({ ...usageSummary(), firstDay: null }));
    appStore.setState({ usage: { ...usageSummary(), firstDay: null } });
    await settle();
    expect(screen.getByRole('region', { name: 'Einrichtung' })).toBeInTheDocument();
    expect(screen.queryByRole('group', { name: 'Kennzahlen' })).not.toBeInTheDocument();
  });

  it('switches counting on from the words card', async () => {
    await open();
    await userEvent.click(screen.getByRole('switch', { name: 'Häufige Wörter zählen' }));
    await settle();
    expect(appStore.getState().settings!.privacy.countWordFrequency).toBe(true);
    expect(screen.getByText('„Projekt“ sagst du am häufigsten — 12-mal.')).toBeInTheDocument();
  });

  // The X11 hook does not run where the desktop's portal or its key bindings
  // carry the keys; the step is done all the same.
  it.each([
    ['x11', false, 'Tastenkombination aktiv'],
    ['x11', true, 'Erstes Diktat erkannt'],
    ['portal', false, 'Erstes Diktat erkannt'],
    ['fernbedienung', false, 'Erstes Diktat erkannt'],
  ] as const)('with the keys going by %s and the hook running %s names %j as the next step', async (way, hook, next) => {
    const backend = fakeBackend();
    backend.respond('get_models', () => readyModels());
    backend.respond('get_engine_status', () => ({ ...ENGINE_STATUS, loaded: true }));
    backend.respond('get_app_info', () => ({ ...APP_INFO, hotkeyActive: hook }));
    backend.respond('get_hotkey_way', () => ({ way, portalRefusal: null, swayLines: [], desktopCommands: [] }));
    await startStore();
    render(<DashboardPage />);
    await settle();
    expect(screen.getByRole('button', { name: new RegExp(`Nächster Schritt${next}`) })).toBeInTheDocument();
  });

  it('shows a text that did not arrive even with the last result hidden, and closes it', async () => {
    const backend = await open();
    await emit(backend, 'transcript', transcript({ inserted: false }));
    expect(screen.getByText('Nicht eingefügt')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Ergebnis ausblenden' }));
    expect(appStore.getState().lastTranscript).toBeNull();
    expect(screen.queryByText('Nicht eingefügt')).not.toBeInTheDocument();
  });

  it('shows the metrics under the last result when asked to', async () => {
    const backend = await open({
      settings: (s: Settings) => ({
        ...s,
        privacy: { ...s.privacy, showLastTranscript: true },
        advanced: { ...s.advanced, showPerformanceMetrics: true },
      }),
    });
    await emit(backend, 'transcript', transcript());
    expect(screen.getByText('Erkennung: 900 ms')).toBeInTheDocument();
    expect(screen.getByText('Audio: 6.0 s')).toBeInTheDocument();
    expect(screen.getByText('6,7× Echtzeit')).toBeInTheDocument();
  });

  it('groups counts the German way in tooltips, labels, chips and the summary', async () => {
    await open({
      settings: (s: Settings) => ({ ...s, privacy: { ...s.privacy, countWordFrequency: true, countTargetApps: true } }),
    });
    const usage = usageSummary();
    appStore.setState({
      usage: {
        ...usage,
        week: usage.week.map((d, i) => ({ ...d, words: i === 0 ? 1250 : 0 })),
        hours: [{ hour: 9, words: 2500 }],
        topWords: [{ word: 'Projekt', count: 1234 }],
        topTargets: [{ name: 'code', count: 1500 }],
        targetsTotal: 3000,
      },
    });
    await settle();
    expect(screen.getByLabelText('Montag: 1.250 Wörter')).toHaveAttribute('title', 'Montag: 1.250 Wörter');
    expect(screen.getByTitle('9–10 Uhr: 2.500 Wörter')).toHaveAccessibleName('9 Uhr: 2.500 Wörter');
    expect(screen.getByLabelText('Projekt: 1.234-mal')).toHaveTextContent('Projekt 1.234');
    expect(screen.getByText('„Projekt“ sagst du am häufigsten — 1.234-mal.')).toBeInTheDocument();
    expect(screen.getByTitle('code: 1.500 Diktate')).toBeInTheDocument();
  });

  it('replaces the targets card with the recent dictations of the verlauf add-on', async () => {
    await open({ addons: [addon('verlauf', 'Verlauf')] });
    expect(screen.getByText('Letzte Diktate')).toBeInTheDocument();
    expect(screen.getByText('Beispieltext aus dem Add-on.')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Alle ansehen' }));
    expect(navStore.getState().page).toBe('addon:verlauf');
  });

  it('opens the key settings from the key hint', async () => {
    await open();
    await userEvent.click(screen.getByTitle('Tastenkombination unter „Einstellungen“ ändern'));
    expect(navStore.getState()).toEqual({ page: 'settings', settingsKategorie: 'tasten' });
  });
});
