import { describe, expect, it } from 'vitest';
import {
  APP_INFO,
  CUDA_STATUS,
  defaultSettings,
  dictationMetrics as metrics,
  ENGINE_STATUS,
  HARDWARE,
  verlaufEintrag as run,
  whisperModels,
} from '../../../testing/records';
import { buildDiagnosticReport, idleRelease, maskUserName, type ReportInput } from './report';

// Local times, so that the report reads the same in every time zone.
const at = (h: number, m: number, s: number) => new Date(2026, 11, 22, h, m, s);

function fullInput(): ReportInput {
  const settings = defaultSettings();
  settings.general.userName = 'Alexandra';
  settings.whisper.unloadAfterIdleMins = 15;
  settings.discord.enabled = true;
  return {
    appInfo: { ...APP_INFO, hotkeyEventsSeen: 12_345, logDir: 'C:\\Users\\alexandra\\AppData\\Roaming\\de.zarvo.voice\\logs' },
    engine: {
      ...ENGINE_STATUS,
      loaded: true,
      descriptor: { backend: 'cpu', modelId: 'large-v3-turbo-q5_0', multilingual: true, whisperCpp: '1.8.3', threads: 8 },
      note: 'Grafikkarte belegt',
    },
    hardware: {
      ...HARDWARE,
      gpu: { name: 'RTX 3060', totalVramMb: 12_288, freeVramMb: 9_830, driver: '560.94', computeCapability: null },
    },
    sessionState: 'idle',
    settings,
    metrics: metrics({ postProcessingMs: 700 }),
    entry: run({ weg: null, dauerMs: 700, zeitpunktMs: at(14, 2, 0).getTime() }),
    history: [
      run({ ergebnis: 'verworfen', grund: 'leere Antwort', dauerMs: 4000, zeitlimitGerissen: true, zeitpunktMs: at(13, 59, 1).getTime() }),
      run({ anbieter: 'codex', modell: null, weg: 'kalt', angenommenNachMs: 5200, dauerMs: 6100, zeitpunktMs: at(14, 0, 30).getTime() }),
      run({ dauerMs: 700, zeitpunktMs: at(14, 2, 0).getTime() }),
    ],
    cuda: { ...CUDA_STATUS, driverPresent: true, advice: { usable: true, recommended: true, gpu: 'RTX 3060', reason: null } },
    models: whisperModels(),
    now: at(14, 3, 5),
  };
}

describe('buildDiagnosticReport', () => {
  it('writes every block when everything is known', async () => {
    const report = buildDiagnosticReport(fullInput());
    await expect(report).toMatchFileSnapshot('./golden/report-full.txt');
    expect(report).not.toContain('Alexandra');
    expect(report).not.toContain('alexandra');
  });

  it('says what is missing when nothing answered', async () => {
    await expect(
      buildDiagnosticReport({
        appInfo: null,
        engine: null,
        hardware: null,
        sessionState: 'error',
        settings: null,
        metrics: null,
        entry: null,
        history: [],
        cuda: null,
        models: [],
        now: at(8, 0, 0),
      }),
    ).toMatchFileSnapshot('./golden/report-empty.txt');
  });
});

describe('maskUserName', () => {
  it.each([
    ['C:\\Users\\alex\\AppData\\Roaming\\de.zarvo.voice\\logs', 'C:\\Users\\…\\AppData\\Roaming\\de.zarvo.voice\\logs'],
    ['c:\\users\\Alex Meier\\logs', 'c:\\Users\\…\\logs'],
    ['C:/Users/alex/logs', 'C:/Users/…/logs'],
    ['/home/alex/.local/share/de.zarvo.voice/logs', '/home/…/.local/share/de.zarvo.voice/logs'],
    ['/home/alex', '/home/…'],
    ['/var/lib/alex/.local/share/de.zarvo.voice/logs', '~/.local/share/de.zarvo.voice/logs'],
    ['/root/.config/de.zarvo.voice/logs', '~/.config/de.zarvo.voice/logs'],
    ['/opt/zarvo/logs', '/opt/zarvo/logs'],
    ['D:\\Daten\\logs', 'D:\\Daten\\logs'],
  ])('%s → %s', (path, masked) => expect(maskUserName(path)).toBe(masked));
});

describe('idleRelease', () => {
  it.each([
    [null, 'nein'],
    [1, 'nach 1 min'],
    [1440, 'nach 1440 min'],
  ])('%s → %s', (minutes, text) => {
    const settings = defaultSettings();
    settings.whisper.unloadAfterIdleMins = minutes;
    expect(idleRelease(settings)).toBe(text);
  });

  it('keeps the model without settings', () => expect(idleRelease(null)).toBe('nein'));
});
