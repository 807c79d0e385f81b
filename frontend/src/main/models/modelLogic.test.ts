import { describe, expect, it } from 'vitest';
import { CUDA_STATUS, HARDWARE, whisperModels } from '../../testing/records';
import type { CudaStatus, HardwareInfo, ModelInfo } from '../../lib/types';
import { fitsWithReserve, gpuPathCheck, modelAction, modelChoice, progressFraction, recommendModel, type Befund } from './modelLogic';

const model = (id: string, approxMemoryMb: number, change: Partial<ModelInfo> = {}): ModelInfo => ({
  ...whisperModels()[0],
  id,
  label: id.toUpperCase(),
  approxMemoryMb,
  ...change,
});
const THREE = [model('mittel', 900), model('gross', 1600), model('klein', 600)];

const cuda = (change: Partial<CudaStatus> = {}, advice: Partial<CudaStatus['advice']> = {}): CudaStatus => ({
  ...CUDA_STATUS,
  driverPresent: true,
  ...change,
  advice: { usable: true, recommended: true, gpu: 'RTX 4070', reason: null, ...advice },
});
const hardware = (freeVramMb: number | null): HardwareInfo => ({
  ...HARDWARE,
  gpu: freeVramMb === null ? null : { name: 'RTX 4070', totalVramMb: 12_282, freeVramMb, driver: '580', computeCapability: '8.9' },
});
const befund = (change: Partial<Befund>): Befund => ({ compiled: 'cpu', hardware: null, cuda: null, ...change });

describe('fitsWithReserve', () => {
  it.each([
    [2000, 1600, true],
    [1999, 1600, false],
    [1125, 900, true],
    [1124, 900, false],
    [8, 7, true], // 7 + floor(7/4) = 8
  ])('%i MB free, model %i MB → %s', (free, mb, fits) => {
    expect(fitsWithReserve({ freeVramMb: free }, mb)).toBe(fits);
  });
});

describe('gpuPathCheck', () => {
  it.each<[string, Befund, boolean, string | null, string | null]>([
    ['a CUDA build', befund({ compiled: 'cuda' }), true, null, null],
    ['a Vulkan build', befund({ compiled: 'vulkan' }), true, null, null],
    ['no runtime status', befund({}), false, null, 'Die Grafikbeschleunigung liess sich nicht abfragen.'],
    ['no driver, no reason', befund({ cuda: cuda({ driverPresent: false }) }), false, null, 'Es wurde kein NVIDIA-Treiber gefunden.'],
    ['no driver, a reason', befund({ cuda: cuda({ driverPresent: false }, { reason: 'Kein Treiber.' }) }), false, null, 'Kein Treiber.'],
    ['a card not usable', befund({ cuda: cuda({}, { usable: false }) }), false, null, 'Die Karte kommt für CUDA nicht in Frage.'],
    ['runtime missing', befund({ cuda: cuda() }), true, 'Braucht die Grafikbeschleunigung von weiter unten und danach einen Neustart.', null],
    ['runtime ready', befund({ cuda: cuda({ state: 'ready' }) }), true, 'Wirkt ab dem nächsten Start — dafür startet die CUDA-Fassung.', null],
  ])('%s', (_, finding, moeglich, hinweis, grund) => {
    expect(gpuPathCheck(finding)).toEqual({ moeglich, hinweis, grund });
  });
});

describe('recommendModel', () => {
  it('is none without models', () => {
    expect(recommendModel([], befund({}))).toBeNull();
  });

  it.each<[string, Befund, string, 'gpu' | 'cpu', boolean, string]>([
    [
      'the largest fits exactly',
      befund({ cuda: cuda(), hardware: hardware(2000) }),
      'gross',
      'gpu',
      true,
      'RTX 4070: 2.000 MB von 12.282 MB Grafikspeicher frei — das genaueste Modell passt mit Reserve hinein.',
    ],
    [
      'one megabyte less takes the next',
      befund({ cuda: cuda(), hardware: hardware(1999) }),
      'mittel',
      'gpu',
      true,
      'RTX 4070: 1.999 MB von 12.282 MB Grafikspeicher frei — das genaueste Modell, das mit Reserve hineinpasst. Für mehr fehlt gerade Grafikspeicher.',
    ],
    [
      'nothing fits',
      befund({ cuda: cuda(), hardware: hardware(700) }),
      'klein',
      'cpu',
      true,
      'RTX 4070: nur 700 MB Grafikspeicher frei — zu wenig für jedes Modell mit Reserve. Auf dem Prozessor belegt die kleinste Stufe am wenigsten Arbeitsspeicher.',
    ],
    [
      'a Vulkan build without a memory figure',
      befund({ compiled: 'vulkan' }),
      'klein',
      'gpu',
      false,
      'Diese Fassung rechnet über Vulkan; der freie Grafikspeicher liess sich nicht abfragen. Deshalb die Stufe mit dem geringsten Bedarf.',
    ],
    [
      'a usable card without a memory figure',
      befund({ cuda: cuda(), hardware: hardware(null) }),
      'klein',
      'gpu',
      false,
      'Der freie Grafikspeicher liess sich nicht abfragen. Deshalb die Stufe mit dem geringsten Bedarf.',
    ],
    [
      'no finding at all',
      befund({}),
      'klein',
      'cpu',
      false,
      'Die Hardware liess sich nicht bestimmen. Deshalb die Stufe, die überall läuft: geringster Speicherbedarf, auf dem Prozessor.',
    ],
    [
      'no driver, with the system memory',
      befund({ cuda: CUDA_STATUS, hardware: hardware(null) }),
      'klein',
      'cpu',
      true,
      'Keine NVIDIA-Grafikkarte gefunden. Auf dem Prozessor belegt die kleinste Stufe am wenigsten Arbeitsspeicher (8.192 MB frei).',
    ],
    [
      'only a status without a reason',
      befund({ cuda: cuda({}, { usable: false, reason: null }) }),
      'klein',
      'cpu',
      true,
      'Die Karte kommt für CUDA nicht in Frage. Auf dem Prozessor belegt die kleinste Stufe am wenigsten Arbeitsspeicher.',
    ],
  ])('%s', (_, finding, modelId, pfad, belastbar, grundlage) => {
    expect(recommendModel(THREE, finding)).toEqual({ modelId, pfad, belastbar, grundlage });
  });
});

describe('modelAction', () => {
  it.each<[ModelInfo['state'], boolean, boolean, string, string, string | null, string | null]>([
    ['ready', false, true, 'bereitstellen', 'Bereitstellen', null, 'Vorhanden'],
    ['ready', false, false, 'verwenden', 'Verwenden', null, 'Vorhanden'],
    ['unverified', false, false, 'pruefen', 'Prüfen und verwenden', 'Prüfen', 'Ungeprüft'],
    ['partial', false, false, 'fortsetzen', 'Download fortsetzen', 'Fortsetzen', 'Unvollständig'],
    ['damaged', true, false, 'holen', 'Übernehmen und verwenden', 'Übernehmen', 'Beschädigt'],
    ['damaged', false, false, 'holen', 'Herunterladen und verwenden', 'Herunterladen', 'Beschädigt'],
    ['missing', true, false, 'holen', 'Übernehmen und verwenden', 'Übernehmen', 'Im Paket enthalten'],
    ['missing', false, false, 'holen', 'Herunterladen und verwenden', 'Herunterladen', null],
  ])('%s, bundled %s, chosen %s', (state, bundled, chosen, aktion, langLabel, knopf, zustand) => {
    expect(modelAction({ state, bundled }, chosen)).toMatchObject({ aktion, langLabel, knopf, zustand });
  });
});

describe('modelChoice', () => {
  it('is none for an empty catalogue', () => {
    expect(modelChoice([], befund({}), { model: 'x', backend: 'auto' })).toBeNull();
  });

  it('offers the GPU path to a CPU build with a usable card and names the runtime it needs', () => {
    const kleinReady = THREE.map((m) => (m.id === 'klein' ? { ...m, state: 'ready' as const } : m));
    const choice = modelChoice(kleinReady, befund({ cuda: cuda(), hardware: hardware(1999) }), { model: 'klein', backend: 'auto' })!;
    expect(choice.reiter).toEqual([
      { pfad: 'gpu', label: 'Grafikkarte (CUDA)', waehlbar: true, grund: null },
      { pfad: 'cpu', label: 'Prozessor', waehlbar: true, grund: null },
    ]);
    expect(choice).toMatchObject({
      pfad: 'gpu',
      backend: 'auto',
      pfadHinweis: 'Braucht die Grafikbeschleunigung von weiter unten und danach einen Neustart.',
      empfehlungTitel: 'MITTEL auf der Grafikkarte',
      belastbar: true,
    });
    expect(choice.zeilen.map((z) => [z.modelId, z.aktiv, z.empfohlen])).toEqual([
      ['gross', false, false],
      ['mittel', false, true],
      ['klein', true, false],
    ]);
    expect(choice.zeilen[0].hinweis).toBe(
      'Passt gerade nicht mit Reserve in den freien Grafikspeicher (1.999 MB frei). Noch nicht heruntergeladen — die Auswahl holt die Datei zuerst.',
    );
    expect(choice.zeilen[0].meta).toBe('Gute Genauigkeit · 547 MB laden · ~1.600 MB Grafikspeicher');
  });

  it('keeps the stored model chosen in every state of its file, a fresh user with nothing downloaded too', () => {
    for (const state of ['missing', 'partial', 'unverified', 'damaged', 'ready'] as const) {
      const models = THREE.map((m) => (m.id === 'gross' ? { ...m, state } : m));
      const choice = modelChoice(models, befund({ cuda: cuda(), hardware: hardware(8000) }), { model: 'gross', backend: 'auto' })!;
      expect(choice.zeilen.map((z) => [z.modelId, z.aktiv]), state).toEqual([
        ['gross', true],
        ['mittel', false],
        ['klein', false],
      ]);
    }
  });

  it('on the processor: no GPU hint, memory words for the processor, no recommendation badge for a GPU pick', () => {
    const choice = modelChoice(THREE, befund({ cuda: cuda({ state: 'ready' }), hardware: hardware(5000) }), {
      model: 'gross',
      backend: 'cpu',
    })!;
    expect(choice).toMatchObject({ pfad: 'cpu', backend: 'cpu', pfadHinweis: null });
    expect(choice.zeilen[0]).toMatchObject({ meta: expect.stringMatching(/Arbeitsspeicher$/), empfohlen: false, hinweis: expect.not.stringContaining('Passt') });
  });

  it('fades the GPU tab with its reason when no card can be used', () => {
    const choice = modelChoice(THREE, befund({ cuda: CUDA_STATUS }), { model: 'klein', backend: 'auto' })!;
    expect(choice.pfad).toBe('cpu');
    expect(choice.reiter[0]).toEqual({ pfad: 'gpu', label: 'Grafikkarte (CUDA)', waehlbar: false, grund: 'Keine NVIDIA-Grafikkarte gefunden.' });
    expect(choice.zeilen[2]).toMatchObject({ empfohlen: true, aufDerPlatte: false });
  });
});

describe('progressFraction', () => {
  it.each([
    [0, 0, 0],
    [1, 0, 1],
    [50, 200, 0.25],
    [300, 200, 1],
  ])('%i of %i → %f', (doneBytes, totalBytes, fraction) => {
    expect(progressFraction({ doneBytes, totalBytes })).toBe(fraction);
  });
});
