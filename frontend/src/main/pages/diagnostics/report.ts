// The plain-text report meant to be passed on: no names, no recognised text, no keys.
import { computePathLabel, formatMegabytes as formatMb, quantizationLabel } from '../../models/modelLogic';
import { providerName } from '../../../lib/providers';
import { stateDisplay } from '../../../lib/stateDisplay';
import type {
  AppInfo,
  CudaStatus,
  DictationMetrics,
  EngineStatus,
  HardwareInfo,
  ModelInfo,
  SessionState,
  Settings,
  VerlaufEintrag,
} from '../../../lib/types';
import {
  currentModelId,
  formatClock,
  formatDuration,
  formatFactor,
  formatGb,

  historyStats,
  historySummary,
  latencyFinding,
  modelText,
  runText,
  timeSplit,
  wayText,
  yesNo,
} from './diagnose';
import { words } from '../../../lib/platformWords';

export interface ReportInput {
  appInfo: AppInfo | null;
  engine: EngineStatus | null;
  hardware: HardwareInfo | null;
  sessionState: SessionState;
  settings: Settings | null;
  metrics: DictationMetrics | null;
  entry: VerlaufEintrag | null;
  history: VerlaufEintrag[];
  cuda: CudaStatus | null;
  models: ModelInfo[];
  now: Date;
}

/**
 * Hides the user's name in a path: the profile folder under Windows' Users,
 * the folder under /home, and otherwise a home folder recognised by the dot
 * folder (.local, .config, ...) that lies in it.
 */
export function maskUserName(path: string): string {
  const profile = /([\\/])users\1[^\\/]+/i;
  if (profile.test(path)) return path.replace(profile, '$1Users$1…');
  const home = /\/home\/[^/]+/;
  if (home.test(path)) return path.replace(home, '/home/…');
  const dotFolder = /^\/.*?(?=\/\.[^/.][^/]*(\/|$))/;
  return path.replace(dotFolder, '~');
}

/** "nein" keeps the model; otherwise after how many idle minutes it is let go. */
export function idleRelease(settings: Settings | null): string {
  const minutes = settings?.whisper.unloadAfterIdleMins;
  return minutes === null || minutes === undefined ? 'nein' : `nach ${minutes} min`;
}

type Row = [label: string, value: string];

function table(title: string, rows: Row[]): string {
  const width = Math.max(...rows.map(([label]) => label.length));
  return [title, ...rows.map(([label, value]) => `  ${label.padEnd(width)}  ${value}`)].join('\n');
}

const indented = (title: string, ...lines: string[]) => [title, ...lines.map((l) => `  ${l}`)].join('\n');

const count = (n: number) => n.toLocaleString('de-DE');

function reportTime(now: Date): string {
  return now.toLocaleString('de-DE', {
    day: '2-digit',
    month: '2-digit',
    year: 'numeric',
    hour: '2-digit',
    minute: '2-digit',
    second: '2-digit',
  });
}

function dictationBlock(metrics: DictationMetrics | null): string {
  const split = timeSplit(metrics);
  if (!split) return indented('Letztes Diktat', 'Keine Messung vorhanden — es wurde noch nichts diktiert.');
  const rows: Row[] = split.sections.map((s) => [s.label, formatDuration(s.ms)]);
  if (split.totalMs !== null) rows.push(['Gesamt', formatDuration(split.totalMs)]);
  if (split.audioMs !== null) rows.push(['Audiodauer', formatDuration(split.audioMs)]);
  rows.push([
    'Echtzeitfaktor',
    split.realtimeFactor !== null
      ? `${formatFactor(split.realtimeFactor)} (über 1 = schneller als Echtzeit)`
      : 'nicht feststellbar',
  ]);
  return table('Letztes Diktat', rows);
}

function postProcessingBlock(entry: VerlaufEintrag | null): string {
  if (!entry) return indented('Nachbearbeitung', 'Beim letzten Diktat stand keine an.');
  const rows: Row[] = [
    ['Anbieter', providerName(entry.anbieter)],
    ['Modell', modelText(entry)],
    ['Auftrag', entry.auftrag],
    ['Ergebnis', entry.ergebnis],
    ['Grund', entry.grund ?? '—'],
    ['Dauer', entry.dauerMs !== null ? formatDuration(entry.dauerMs) : '—'],
    [
      'Zeitlimit',
      entry.zeitlimitMs !== null
        ? formatDuration(entry.zeitlimitMs) + (entry.zeitlimitGerissen ? ' — gerissen' : '')
        : '—',
    ],
  ];
  const way = wayText(entry);
  if (way) rows.push(['Weg', way]);
  return table('Nachbearbeitung', rows);
}

function historyBlock(history: VerlaufEintrag[]): string | null {
  const stats = historyStats(history);
  if (!stats) return null;
  const runs = [...history].reverse().map((e) => `${formatClock(e.zeitpunktMs)}  ${runText(e, true)}`);
  return indented('Verlauf der Nachbearbeitung', historySummary(stats), ...runs);
}

function hookBlock(appInfo: AppInfo | null, settings: Settings | null): string {
  const hotkey = settings?.hotkey;
  return table('Tastaturhook', [
    ['Aktiv', appInfo ? yesNo(appInfo.hotkeyActive) : 'unbekannt'],
    ['Gesehene Ereignisse', count(appInfo?.hotkeyEventsSeen ?? 0)],
    ['Kombination', hotkey?.dictation || '—'],
    ['Haltemodus', hotkey?.mode ?? '—'],
    ['Zweite Kombination', hotkey?.toggle || 'keine'],
    ['Taste unterdrücken', hotkey ? yesNo(hotkey.suppressOriginal) : '—'],
  ]);
}

function engineBlock(input: ReportInput): string {
  const { engine, settings } = input;
  const modelId = currentModelId(engine, settings);
  const model = input.models.find((m) => m.id === modelId) ?? null;
  const descriptor = engine?.descriptor ?? null;
  const whisper = settings?.whisper;
  const flag = (value: boolean | undefined) => (value === undefined ? '—' : yesNo(value));
  return table('Erkennung', [
    ['Geladen', engine ? yesNo(engine.loaded) : 'unbekannt'],
    ['Modell', modelId ?? '—'],
    ['Genauigkeitsstufe', model ? quantizationLabel(model.quantization) : '—'],
    ['Speicherbedarf', model ? `~${formatMb(model.approxMemoryMb)}` : '—'],
    ['Rechenpfad', computePathLabel(descriptor?.backend)],
    ['Threads', descriptor ? String(descriptor.threads) : '—'],
    ['whisper.cpp', descriptor?.whisperCpp ?? '—'],
    ['Gewähltes Backend', whisper?.backend ?? '—'],
    ['Sprache', whisper?.language ?? '—'],
    ['Modell geladen halten', flag(whisper?.keepModelLoaded)],
    ['Flash Attention', flag(whisper?.flashAttn)],
    ['Ohne Zeitstempel', flag(whisper?.noTimestamps)],
    ['Nach Leerlauf freigeben', idleRelease(settings)],
    ['Hinweis des Kerns', engine?.note ?? 'keiner'],
  ]);
}

function cudaBlock(cuda: CudaStatus | null): string {
  if (!cuda) return indented('Grafikbeschleunigung', 'Nicht abgefragt — der CUDA-Befund liegt nicht vor.');
  return table('Grafikbeschleunigung', [
    ['NVIDIA-Treiber', yesNo(cuda.driverPresent)],
    ['cuBLAS-Laufzeit', cuda.state],
    ['Fassung', cuda.version],
    ['Karte laut Befund', cuda.advice.gpu ?? 'keine'],
    ['Brauchbar', yesNo(cuda.advice.usable)],
    ['Empfohlen', yesNo(cuda.advice.recommended)],
    ['Grund', cuda.advice.reason ?? '—'],
  ]);
}

function hardwareBlock(hardware: HardwareInfo): string {
  const { system, gpu } = hardware;
  const rows: Row[] = [
    ['Prozessor', system.cpu],
    [
      'Kerne',
      system.physicalCores !== null
        ? `${system.physicalCores} physisch, ${system.logicalCores} logisch`
        : `${system.logicalCores} logisch`,
    ],
    ['Arbeitsspeicher', `${formatGb(system.availableRamMb)} frei von ${formatGb(system.totalRamMb)}`],
  ];
  if (gpu) {
    rows.push(
      ['Grafikkarte', `${gpu.name} (Treiber ${gpu.driver})`],
      ['Grafikspeicher', `${formatGb(gpu.freeVramMb)} frei von ${formatGb(gpu.totalVramMb)}`],
      ['Rechenfähigkeit', gpu.computeCapability ?? 'unbekannt'],
    );
  } else {
    rows.push(['Grafikkarte', 'keine NVIDIA-Karte erreichbar']);
  }
  return table('Hardware', rows);
}

function settingsBlocks(settings: Settings): string[] {
  const { audio, input, gemini, discord } = settings;
  return [
    table('Aufnahme', [
      ['Eingabegerät', audio.inputDevice ?? words.systemDefault],
      ['Verstärkung', audio.inputGain.toFixed(2)],
      ['Sprachaktivitätserkennung', yesNo(audio.vadEnabled)],
      ['Empfindlichkeit', audio.vadSensitivity.toFixed(2)],
      ['Stille bis Stopp', `${audio.vadSilenceMs} ms`],
      ['Höchstdauer', `${audio.maxRecordingSecs} s`],
      ['Signaltöne', yesNo(audio.signalTones)],
    ]),
    table('Einfügen und Integrationen', [
      ['Verfahren', input.method],
      ['Zwischenablage retten', yesNo(input.restoreClipboard)],
      ['Immer tippen in', input.typingApps.length ? input.typingApps.join(', ') : '—'],
      ['Verarbeitung', settings.mode],
      ['Gemini', yesNo(gemini.enabled)],
      ['Discord', discord.enabled ? `an, über ${discord.muteVia}` : 'aus'],
    ]),
  ];
}

function featuresBlock(appInfo: AppInfo): string {
  const f = appInfo.features;
  return table('Funktionsstand', [
    ['Hotkey', yesNo(f.hotkey)],
    ['Aufnahme', yesNo(f.audio)],
    ['Erkennung', yesNo(f.transcription)],
    ['Einfügen', yesNo(f.textInjection)],
    ['Gemini', yesNo(f.gemini)],
    ['Discord', yesNo(f.discord)],
  ]);
}

export function buildDiagnosticReport(input: ReportInput): string {
  const { appInfo, settings } = input;
  const edition = appInfo?.debugBuild ? 'Entwicklungsfassung' : 'Auslieferungsfassung';
  const finding = latencyFinding({
    metrics: input.metrics,
    entry: input.entry,
    settings,
    engine: input.engine,
    hardware: input.hardware,
    cuda: input.cuda,
    models: input.models,
  });
  const blocks: (string | null)[] = [
    `Zarvo Dedev ${appInfo?.version ?? 'unbekannt'} (${edition})\nBericht vom ${reportTime(input.now)}`,
    table('Anwendung', [
      ['Übersetztes Backend', computePathLabel(appInfo?.compiledBackend)],
      ['Sitzungszustand', stateDisplay(input.sessionState).label],
      ['Protokoll', appInfo?.logDir ? maskUserName(appInfo.logDir) : 'keine Datei'],
    ]),
    indented('Befund', finding.satz, finding.grundlage, `Nächster Schritt: ${finding.schritt}`),
    dictationBlock(input.metrics),
    postProcessingBlock(input.entry),
    historyBlock(input.history),
    hookBlock(appInfo, settings),
    engineBlock(input),
    cudaBlock(input.cuda),
    input.hardware ? hardwareBlock(input.hardware) : null,
    ...(settings ? settingsBlocks(settings) : []),
    appInfo ? featuresBlock(appInfo) : null,
  ];
  return blocks.filter((b): b is string => b !== null).join('\n\n') + '\n';
}
