import { describe, expect, it } from 'vitest';
import {
  CUDA_STATUS,
  defaultSettings,
  dictationMetrics as metrics,
  ENGINE_STATUS,
  HARDWARE,
  verlaufEintrag as run,
  whisperModels,
} from '../../../testing/records';
import {
  formatDuration,
  formatFactor,
  historyStats,
  historySummary,
  latencyFinding,
  runText,
  timeSplit,
  wayText,
  type FindingInput,
} from './diagnose';

const engine = { ...ENGINE_STATUS, loaded: true };
const input = (change: Partial<FindingInput>): FindingInput => ({
  metrics: metrics(),
  entry: null,
  settings: defaultSettings(),
  engine,
  hardware: HARDWARE,
  cuda: CUDA_STATUS,
  models: whisperModels(),
  ...change,
});

const gpu = { name: 'RTX 3060', totalVramMb: 12_288, freeVramMb: 1_000, driver: '560.1', computeCapability: '8.6' };
const onCuda = { ...engine, descriptor: { backend: 'cuda' as const, modelId: 'large-v3-turbo', multilingual: true, whisperCpp: '1.8.3', threads: 8 } };
const onCpu = { ...engine, compiledBackend: 'cuda' as const, descriptor: { ...onCuda.descriptor, backend: 'cpu' as const } };
const usableCuda = { ...CUDA_STATUS, driverPresent: true, advice: { usable: true, recommended: true, gpu: 'RTX 3060', reason: null } };

describe('formats', () => {
  it.each([
    [0, '0 ms'],
    [999.4, '999 ms'],
    [1000, '1,0 s'],
    [1234, '1,2 s'],
    [65_000, '65,0 s'],
  ])('duration %d → %s', (ms, text) => expect(formatDuration(ms)).toBe(text));

  it.each([
    [0.4, '0,4×'],
    [6.66, '6,7×'],
    [9.94, '9,9×'],
    [10, '10×'],
    [12.6, '13×'],
  ])('factor %d → %s', (f, text) => expect(formatFactor(f)).toBe(text));
});

describe('timeSplit', () => {
  it('shows the known sections in order with their shares', () => {
    const split = timeSplit(metrics({ hotkeyToRecordingMs: null, recordingMs: 300, transcriptionMs: 100, injectionMs: 100 }))!;
    expect(split.sections.map((s) => [s.id, s.share])).toEqual([
      ['aufnahme', 0.6],
      ['erkennung', 0.2],
      ['einfuegen', 0.2],
    ]);
  });

  it.each([
    ['no metrics', null],
    ['no section', metrics({ hotkeyToRecordingMs: null, recordingMs: null, transcriptionMs: null, injectionMs: null })],
  ])('has none with %s', (_, m) => expect(timeSplit(m)).toBeNull());

  it('gives every section a zero share when they sum to zero', () => {
    const split = timeSplit(metrics({ hotkeyToRecordingMs: 0, recordingMs: 0, transcriptionMs: 0, injectionMs: 0 }))!;
    expect(split.sections.every((s) => s.share === 0)).toBe(true);
  });
});

describe('history', () => {
  it('takes the median at index n/2 and names the longest when it differs', () => {
    const stats = historyStats([100, 300, 500, 700].map((dauerMs) => run({ dauerMs })))!;
    expect(stats.median).toBe(500);
    expect(historySummary(stats)).toBe('4 Läufe: 4 übernommen, Median 500 ms, längster 700 ms');
  });

  it('counts outcomes and runs at the limit', () => {
    const stats = historyStats([
      run({ ergebnis: 'verworfen', zeitlimitGerissen: true, dauerMs: 4000 }),
      run({ ergebnis: 'übersprungen', grund: 'zu kurz', dauerMs: null }),
    ])!;
    expect(historySummary(stats)).toBe('2 Läufe: 0 übernommen, 1 verworfen (1 am Zeitlimit), 1 übersprungen, Median 4,0 s');
    expect(historySummary(historyStats([run({ dauerMs: null })])!)).toBe('1 Lauf: 1 übernommen');
    expect(historyStats([])).toBeNull();
  });

  it.each([
    [run({ weg: 'vorgeheizt', angenommenNachMs: 120 }), 'vorgeheizt, angenommen nach 120 ms'],
    [run({ weg: 'vorgeheizt' }), 'vorgeheizt, ohne eine Zeile Antwort'],
    [run({ weg: 'kalt', angenommenNachMs: 3700 }), 'kalt gestartet, erste Zeile nach 3,7 s'],
    [run({ weg: 'kalt' }), 'kalt gestartet, ohne eine Zeile Antwort'],
    [run({ weg: 'stumm_dann_kalt' }), 'vorgeheizt, blieb stumm, kalt neu gestartet'],
    [run(), null],
  ])('way text %#', (entry, text) => expect(wayText(entry)).toBe(text));

  it('joins the run text, with the reason only in the full form and not for accepted runs', () => {
    const failed = run({ ergebnis: 'verworfen', grund: 'leere Antwort', zeitlimitGerissen: true, weg: 'kalt' });
    expect(runText(failed, false)).toBe('verworfen · 800 ms · Zeitlimit gerissen · kalt gestartet, ohne eine Zeile Antwort');
    expect(runText(failed, true)).toBe(`${runText(failed, false)} · leere Antwort`);
    expect(runText(run({ grund: 'egal', dauerMs: null }), true)).toBe('übernommen');
  });
});

describe('latencyFinding', () => {
  it.each<[string, Partial<FindingInput>, string, string | null]>([
    ['no metrics', { metrics: null }, 'unbekannt', null],
    ['no recognition time', { metrics: metrics({ transcriptionMs: null }) }, 'unbekannt', null],
    ['fast recognition', {}, 'unauffaellig', null],
    ['no factor', { metrics: metrics({ realtimeFactor: null }) }, 'unbekannt', null],
    [
      'slow post-processing without entry',
      { metrics: metrics({ postProcessingMs: 1000, transcriptionMs: 999 }) },
      'nachbearbeitung',
      'ai',
    ],
    ['post-processing just below a second', { metrics: metrics({ postProcessingMs: 999, transcriptionMs: 500 }) }, 'unauffaellig', null],
    [
      'slow accepted run',
      { metrics: metrics({ postProcessingMs: 1000, transcriptionMs: 999 }), entry: run() },
      'nachbearbeitung',
      'ai',
    ],
    ['skipped for a key press', { entry: run({ ergebnis: 'übersprungen', grund: 'Tastendruck' }) }, 'unauffaellig', null],
    ['skipped, too short', { entry: run({ ergebnis: 'übersprungen', grund: 'zu kurz' }) }, 'unauffaellig', null],
    ['skipped, switched off', { entry: run({ ergebnis: 'übersprungen', grund: 'abgeschaltet' }) }, 'unauffaellig', null],
    ['skipped for another reason', { entry: run({ ergebnis: 'übersprungen', grund: 'kein Schlüssel' }) }, 'nachbearbeitung_ausgelassen', 'ai'],
    ['skipped without reason', { entry: run({ ergebnis: 'übersprungen' }) }, 'nachbearbeitung_ausgelassen', 'ai'],
    ['discarded', { entry: run({ ergebnis: 'verworfen', grund: 'HTTP 500' }) }, 'nachbearbeitung_gescheitert', 'ai'],
    [
      'CPU although a GPU is there',
      { metrics: metrics({ realtimeFactor: 0.4 }), engine: onCpu, hardware: { ...HARDWARE, gpu } },
      'prozessor',
      null,
    ],
    [
      'CPU with only a driver, runtime ready',
      { metrics: metrics({ realtimeFactor: 0.4 }), engine: onCpu, cuda: { ...usableCuda, state: 'ready' } },
      'prozessor',
      null,
    ],
    [
      'model too big for the free memory',
      { metrics: metrics({ realtimeFactor: 0.4 }), engine: onCuda, hardware: { ...HARDWARE, gpu } },
      'speicher',
      'models',
    ],
    ['engine not loaded', { metrics: metrics({ realtimeFactor: 0.4 }), engine: ENGINE_STATUS }, 'nachgeladen', 'models'],
    ['nothing known explains it', { metrics: metrics({ realtimeFactor: 0.4 }) }, 'ungeklaert', null],
  ])('%s', (_, change, art, ziel) => {
    const finding = latencyFinding(input(change));
    expect([finding.art, finding.ziel]).toEqual([art, ziel]);
    expect(finding.auffaellig).toBe(!['unbekannt', 'unauffaellig'].includes(art));
  });

  it('words the fast case with the factor and both durations', () => {
    expect(latencyFinding(input({})).grundlage).toBe('Die Erkennung lief mit 6,7× Echtzeit — 900 ms für 6,0 s Audio.');
  });

  it('explains a CPU path chosen in the settings, with the note of the engine', () => {
    const settings = defaultSettings();
    settings.whisper.backend = 'cpu';
    const finding = latencyFinding(
      input({
        metrics: metrics({ realtimeFactor: 0.4, transcriptionMs: 5000, audioMs: 2000 }),
        engine: { ...onCpu, note: 'Kein Gerät' },
        hardware: { ...HARDWARE, gpu },
        settings,
      }),
    );
    expect(finding.grundlage).toBe(
      'Die Erkennung lief mit 0,4× Echtzeit — 5,0 s für 2,0 s Audio. RTX 3060 ist vorhanden. ' +
        'In den Einstellungen steht „Prozessor" als Rechenpfad. Der Kern meldet dazu: „Kein Gerät"',
    );
    expect(finding.schritt).toBe('Auf der Seite „Modelle" oben auf „Grafikkarte" umstellen.');
  });

  it('blames the cold start of Antigravity when the limit was hit', () => {
    const finding = latencyFinding(
      input({
        entry: run({
          anbieter: 'antigravity',
          modell: null,
          ergebnis: 'verworfen',
          zeitlimitGerissen: true,
          weg: 'kalt',
          angenommenNachMs: 3700,
          dauerMs: 12_000,
          zeitlimitMs: 12_000,
        }),
      }),
    );
    expect(finding.grundlage).toBe(
      'Abgebrochen nach 12,0 s, Zeitlimit von 12,0 s. Es stand kein vorgeheizter Prozess bereit; der Programmstart steckt in der Zeit. Der Prozess meldete sich erst nach 3,7 s.',
    );
    expect(finding.schritt).toBe(
      'Auf der Seite „KI" „CLI warm halten" einschalten — dann fällt der Programmstart nicht mehr in die Wartezeit.',
    );
  });

  it('splits a warm Antigravity run into the hand-over and the service', () => {
    const finding = latencyFinding(
      input({
        metrics: metrics({ postProcessingMs: 5000 }),
        entry: run({ anbieter: 'antigravity', modell: 'agy-fast', weg: 'vorgeheizt', angenommenNachMs: 400, dauerMs: 5000 }),
      }),
    );
    expect(finding.grundlage).toBe(
      'Nachbearbeitung 5,0 s gegenüber 900 ms Erkennung. Der vorgeheizte Prozess nahm den Auftrag nach 400 ms an — die übrigen 4,6 s gehören dem Dienst hinter agy-fast.',
    );
  });

  it('names the model, the free memory or its absence when nothing explains the slowness', () => {
    expect(latencyFinding(input({ metrics: metrics({ realtimeFactor: 0.5, transcriptionMs: 2000, audioMs: 1000 }) })).grundlage).toBe(
      'Die Erkennung lief mit 0,5× Echtzeit — 2,0 s für 1,0 s Audio. Rechenpfad —, Modell Large v3 Turbo (F16), kein Hardwarebefund.',
    );
  });
});
