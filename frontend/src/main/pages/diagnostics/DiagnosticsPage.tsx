import { ArrowRight, Check, Copy, RefreshCw } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { appStore, useAppStore } from '../../../lib/appStore';
import * as api from '../../../lib/bridge/commands';
import { copyToClipboard } from '../../../lib/clipboard';
import { cn } from '../../../lib/cn';
import { navStore } from '../../../lib/navStore';
import { providerName } from '../../../lib/providers';
import { sameRecord, useShownPoll } from '../../../lib/shownPoll';
import { stateDisplay } from '../../../lib/stateDisplay';
import type { AppInfo, CudaStatus, EngineStatus, HardwareInfo, SessionState, VerlaufEintrag } from '../../../lib/types';
import { useSettingsPatch } from '../../../lib/useSettingsPatch';
import { Card, CardBody, CardHeader, CardTitle } from '../../components/Card';
import { LabelValueRow } from '../../components/LabelValueRow';
import { PageHeader } from '../../components/PageHeader';
import { SettingsGroup, SettingsRow } from '../../components/Settings';
import { Switch } from '../../components/Switch';
import { useFlash } from '../../components/useFlash';
import { computePathLabel } from '../../models/modelLogic';
import { KeyHint } from '../dashboard/KeyHint';
import {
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
  type Finding,
} from './diagnose';
import { buildDiagnosticReport } from './report';

const POLL_MS = 1200;
const FACTOR_TITLE = 'Audiolänge geteilt durch Erkennungsdauer. Über 1 heisst schneller als Echtzeit.';

interface Local {
  appInfo: AppInfo | null;
  engine: EngineStatus | null;
  hardware: HardwareInfo | null;
  cuda: CudaStatus | null;
  history: VerlaufEintrag[];
}

/** A confirmation that goes back after a while; a new one restarts the wait. */
export function DiagnosticsPage() {
  const store = useAppStore((s) => s);
  const { settings, patch } = useSettingsPatch();
  const [local, setLocal] = useState<Local>(() => ({
    appInfo: appStore.getState().appInfo,
    engine: appStore.getState().engineStatus,
    hardware: null,
    cuda: null,
    history: [],
  }));
  const [refreshing, setRefreshing] = useState(false);
  const update = (change: Partial<Local>) => setLocal((l) => ({ ...l, ...change }));

  const loadHistory = () =>
    api.getNachbearbeitungVerlauf().then(
      (history) => update({ history }),
      () => update({ history: [] }),
    );
  const refresh = async () => {
    setRefreshing(true);
    const cuda = api.getCudaStatus().then(
      (c) => update({ cuda: c }),
      () => update({ cuda: null }),
    );
    try {
      const [appInfo, engine, hardware] = await Promise.all([api.getAppInfo(), api.getEngineStatus(), api.getHardware()]);
      update({ appInfo, engine, hardware });
    } catch {
      // the three change only together
    }
    await Promise.all([cuda, loadHistory()]);
    setRefreshing(false);
  };

  useEffect(() => {
    void refresh();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  // The hook counter is live; an answer that says the same renders nothing again.
  useShownPoll(() => {
    api.getAppInfo().then(
      (appInfo) => setLocal((l) => (sameRecord(l.appInfo, appInfo) ? l : { ...l, appInfo })),
      () => {},
    );
  }, POLL_MS);

  const transcript = store.lastTranscript;
  const first = useRef(true);
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    if (transcript) void loadHistory();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [transcript]);

  const metrics = transcript?.metrics ?? null;
  const entry = transcript?.nachbearbeitung ?? null;
  const findingInput = {
    metrics,
    entry,
    settings,
    engine: local.engine,
    hardware: local.hardware,
    cuda: local.cuda,
    models: store.models,
  };
  const report = () =>
    buildDiagnosticReport({ ...findingInput, appInfo: local.appInfo, sessionState: store.sessionState, history: local.history, now: new Date() });

  return (
    <div className="flex max-w-[860px] flex-col gap-[22px]">
      <PageHeader
        title="Diagnose"
        description="Was läuft, worauf es rechnet, und wo es hakt."
        aside={<ReportButton build={report} />}
      />
      <LastDictationCard finding={latencyFinding(findingInput)} />
      <PostProcessingCard entry={entry} history={local.history} />
      <div className="grid grid-cols-2 gap-[14px]">
        <AppCard appInfo={local.appInfo} sessionState={store.sessionState} />
        <HookCard appInfo={local.appInfo} combo={settings?.hotkey.dictation ?? null} />
        <EngineCard engine={local.engine} fallbackModel={settings?.whisper.model ?? null} />
        <HardwareCard hardware={local.hardware} cuda={local.cuda} refreshing={refreshing} onRefresh={() => void refresh()} />
      </div>
      <SettingsGroup>
        <SettingsRow
          title="Ausführliches Protokoll"
          description="Schreibt jeden Schritt mit, nicht nur den groben Ablauf"
          pending="Wirkt ab dem nächsten Start: Das Protokoll steht, bevor die Einstellungen geladen sind."
        >
          <Switch
            label="Ausführliches Protokoll"
            checked={settings?.advanced.debugLogging ?? false}
            disabled={!settings}
            onChange={(debugLogging) => void patch((s) => ({ ...s, advanced: { ...s.advanced, debugLogging } }))}
          />
        </SettingsRow>
        <SettingsRow title="Messwerte anzeigen" description="Zeigt Aufnahme-, Erkennungs- und Einfügedauer unter jedem Diktat">
          <Switch
            label="Messwerte anzeigen"
            checked={settings?.advanced.showPerformanceMetrics ?? false}
            disabled={!settings}
            onChange={(showPerformanceMetrics) =>
              void patch((s) => ({ ...s, advanced: { ...s.advanced, showPerformanceMetrics } }))
            }
          />
        </SettingsRow>
        <SettingsRow
          title="Erkannten Text protokollieren"
          description="Schreibt jedes Diktat im Klartext ins Protokoll. Nur zur Fehlersuche."
        >
          <Switch
            label="Erkannten Text protokollieren"
            checked={settings?.advanced.logTranscripts ?? false}
            disabled={!settings}
            onChange={(logTranscripts) => void patch((s) => ({ ...s, advanced: { ...s.advanced, logTranscripts } }))}
          />
        </SettingsRow>
      </SettingsGroup>
      {settings?.advanced.logTranscripts && (
        <p className="rounded-[10px] border border-amber-400/25 bg-amber-400/8 px-4 py-3 text-[12.5px] text-amber-200">
          Solange dies eingeschaltet ist, steht jedes Diktat im Klartext in der Protokolldatei — auch Passwörter oder
          Nachrichten, die niemand mitlesen soll. Die Datei bleibt bis zu sieben Tage liegen; nach der Fehlersuche
          gehört der Schalter wieder aus.
        </p>
      )}
      <LogFolder logDir={local.appInfo?.logDir ?? null} />
      <p className="text-[12.5px] text-zinc-500">
        Der Bericht oben rechts enthält weder deinen Namen noch erkannten Text noch Wortlisten noch Schlüssel — auch nicht
        den Benutzernamen im Protokollpfad. Er ist zum Weitergeben gedacht.
      </p>
      {local.appInfo?.debugBuild && <DevelopmentPanel />}
    </div>
  );
}

function ReportButton({ build }: { build: () => string }) {
  const [copied, flash] = useFlash<boolean>(2500);
  return (
    <button
      type="button"
      onClick={() => void copyToClipboard(build()).then(flash)}
      className={cn(
        'inline-flex h-8 items-center gap-1.5 rounded-[8px] border border-white/15 px-3 text-[12.5px] font-medium hover:bg-white/8',
        copied === false && 'text-rose-400',
      )}
    >
      {copied === true ? <Check size={14} aria-hidden /> : copied === null ? <Copy size={14} aria-hidden /> : null}
      {copied === true ? 'Kopiert' : copied === false ? 'Nicht kopiert' : 'Bericht kopieren'}
    </button>
  );
}

function LastDictationCard({ finding }: { finding: Finding }) {
  const transcript = useAppStore((s) => s.lastTranscript);
  const hotkey = useAppStore((s) => s.settings?.hotkey);
  const split = timeSplit(transcript?.metrics);
  const factor = split?.realtimeFactor ?? null;
  return (
    <Card>
      <CardHeader>
        <CardTitle>Letztes Diktat</CardTitle>
        {split && factor !== null && (
          <span title={FACTOR_TITLE} className={cn('text-[12px] font-medium', factor >= 1 ? 'text-emerald-400' : 'text-amber-400')}>
            {formatFactor(factor)} Echtzeit
          </span>
        )}
      </CardHeader>
      <CardBody>
        {!split ? (
          <p className="text-[13px] text-zinc-300">
            Noch keine Messung.{' '}
            {hotkey && hotkey.dictation.trim() ? (
              <>
                <KeyHint hotkey={hotkey} /> — danach steht hier, wo die Zeit hingegangen ist.
              </>
            ) : (
              'Nimm ein Diktat auf; danach steht hier, wo die Zeit hingegangen ist.'
            )}
          </p>
        ) : (
          <>
            <div
              role="img"
              aria-label={split.sections.map((s) => `${s.label} ${formatDuration(s.ms)}`).join(', ')}
              className="flex h-2.5 gap-px overflow-hidden rounded-full"
            >
              {split.sections.map((s) => (
                <span
                  key={s.id}
                  title={`${s.label}: ${formatDuration(s.ms)}`}
                  className={s.colour}
                  style={{ width: `${s.share * 100}%`, minWidth: 2 }}
                />
              ))}
            </div>
            <ul className="mt-3 grid grid-cols-3 gap-x-4 gap-y-1 text-[12.5px]">
              {split.sections.map((s) => (
                <li key={s.id} className="flex items-center gap-2">
                  <span className={cn('h-2 w-2 rounded-full', s.colour)} />
                  <span className="text-zinc-400">{s.label}</span>
                  <span className="ml-auto tabular-nums text-zinc-200">{formatDuration(s.ms)}</span>
                </li>
              ))}
            </ul>
            <div className="mt-2 flex flex-wrap gap-x-4 text-[12px] text-zinc-500">
              {split.totalMs !== null && <span>Gesamt {formatDuration(split.totalMs)}</span>}
              {split.audioMs !== null && <span>Audio {formatDuration(split.audioMs)}</span>}
              <span>{factor !== null ? 'Echtzeitfaktor = Audiolänge ÷ Erkennungsdauer' : 'Echtzeitfaktor nicht feststellbar'}</span>
            </div>
          </>
        )}
        <FindingBox finding={finding} />
      </CardBody>
    </Card>
  );
}

function FindingBox({ finding }: { finding: Finding }) {
  const target = finding.ziel;
  return (
    <div
      className={cn(
        'mt-3 rounded-[10px] border px-3.5 py-3 text-[12.5px]',
        finding.auffaellig ? 'border-amber-400/30 bg-amber-400/6' : 'border-white/10 bg-white/3',
      )}
    >
      <div className={cn('text-[13px] font-medium', finding.auffaellig ? 'text-amber-300' : 'text-zinc-100')}>{finding.satz}</div>
      <p className="mt-1 text-zinc-400">{finding.grundlage}</p>
      {target ? (
        <button
          type="button"
          onClick={() => navStore.setPage(target)}
          className="mt-1.5 inline-flex items-center gap-1 text-zinc-200 hover:text-white"
        >
          {finding.schritt}
          <ArrowRight size={13} aria-hidden />
        </button>
      ) : (
        <p className="mt-1.5 text-zinc-300">Nächster Schritt: {finding.schritt}</p>
      )}
    </div>
  );
}

const HISTORY_LINES = 8;

function PostProcessingCard({ entry, history }: { entry: VerlaufEintrag | null; history: VerlaufEintrag[] }) {
  const stats = historyStats(history);
  const newestFirst = [...history].reverse();
  return (
    <Card>
      <CardHeader>
        <CardTitle>KI-Nachbearbeitung</CardTitle>
        {stats && <span className="text-[12px] text-zinc-400">{historySummary(stats)}</span>}
      </CardHeader>
      <CardBody>
        {!entry && history.length === 0 ? (
          <p className="text-[13px] text-zinc-400">
            Noch kein Lauf seit dem Start. Nach dem nächsten Diktat mit eingeschalteter Nachbearbeitung steht hier, wer
            wie lange gebraucht hat.
          </p>
        ) : (
          <>
            {entry && <EntryRows entry={entry} />}
            {newestFirst.length > 0 && (
              <ul aria-label="Verlauf der Nachbearbeitung" className="mt-2 space-y-0.5 font-mono text-[11.5px]">
                {newestFirst.slice(0, HISTORY_LINES).map((e, i) => (
                  <li
                    key={i}
                    title={runText(e, true)}
                    className={cn('truncate whitespace-pre', e.ergebnis === 'verworfen' ? 'text-amber-300' : 'text-zinc-400')}
                  >
                    {formatClock(e.zeitpunktMs)}  {runText(e, false)}
                  </li>
                ))}
                {newestFirst.length > HISTORY_LINES && (
                  <li className="text-zinc-500">… {newestFirst.length - HISTORY_LINES} weitere im Bericht</li>
                )}
              </ul>
            )}
          </>
        )}
      </CardBody>
    </Card>
  );
}

function EntryRows({ entry }: { entry: VerlaufEintrag }) {
  const way = wayText(entry);
  const last =
    entry.ergebnis +
    (entry.dauerMs !== null ? ` · ${formatDuration(entry.dauerMs)}` : '') +
    (entry.zeitlimitGerissen ? ' · Zeitlimit gerissen' : '');
  return (
    <div>
      <LabelValueRow label="Anbieter" value={providerName(entry.anbieter)} />
      <LabelValueRow label="Modell" value={modelText(entry)} muted={entry.modell === null} />
      <LabelValueRow
        label="Letzter Lauf"
        value={<span className={entry.ergebnis === 'verworfen' ? 'text-amber-300' : undefined}>{last}</span>}
      />
      {way && <LabelValueRow label="Weg" value={way} />}
      {entry.zeitlimitMs !== null && <LabelValueRow label="Zeitlimit" value={formatDuration(entry.zeitlimitMs)} />}
      {entry.grund && entry.ergebnis !== 'übernommen' && <p className="mt-1 text-[12.5px] text-zinc-400">{entry.grund}</p>}
    </div>
  );
}

function AppCard({ appInfo, sessionState }: { appInfo: AppInfo | null; sessionState: SessionState }) {
  const [busy, setBusy] = useState(false);
  const reset = async () => {
    setBusy(true);
    try {
      appStore.setSessionState(await api.resetSession());
    } catch {
      // the state stays as shown
    } finally {
      setBusy(false);
    }
  };
  return (
    <Card>
      <CardHeader>
        <CardTitle>Anwendung</CardTitle>
      </CardHeader>
      <CardBody>
        <LabelValueRow label="Version" value={appInfo?.version ?? '—'} />
        <LabelValueRow label="Fassung" value={appInfo ? (appInfo.debugBuild ? 'Entwicklung' : 'Auslieferung') : '—'} />
        <LabelValueRow label="Übersetztes Backend" value={computePathLabel(appInfo?.compiledBackend)} />
        <LabelValueRow label="Sitzungszustand" value={stateDisplay(sessionState).label} />
        <div className="mt-2 flex justify-end">
          <button
            type="button"
            disabled={busy}
            onClick={() => void reset()}
            className="rounded-[7px] border border-white/15 px-2.5 py-1 text-[12px] hover:bg-white/8 disabled:opacity-50"
          >
            Zustand zurücksetzen
          </button>
        </div>
      </CardBody>
    </Card>
  );
}

function HookCard({ appInfo, combo }: { appInfo: AppInfo | null; combo: string | null }) {
  const active = appInfo?.hotkeyActive ?? false;
  const seen = appInfo?.hotkeyEventsSeen ?? 0;
  return (
    <Card>
      <CardHeader>
        <CardTitle>Tastaturhook</CardTitle>
      </CardHeader>
      <CardBody>
        <LabelValueRow label="Aktiv" value={yesNo(active)} muted={!active} />
        <LabelValueRow label="Gesehene Ereignisse" value={seen.toLocaleString('de-DE')} />
        <LabelValueRow label="Kombination" value={combo || '—'} />
        <p className="mt-2 text-[12px] text-zinc-500">
          {active && seen === 0
            ? 'Der Hook läuft, hat aber noch kein einziges Tastenereignis gesehen. Drücke eine beliebige Taste — bleibt der Zähler stehen, erreichen ihn keine Ereignisse.'
            : 'Der Zähler steigt bei jedem Tastendruck. Bleibt er stehen, während du tippst, kommt beim Hook nichts an — dann liegt es nicht an der Kombination.'}
        </p>
      </CardBody>
    </Card>
  );
}

function EngineCard({ engine, fallbackModel }: { engine: EngineStatus | null; fallbackModel: string | null }) {
  const descriptor = engine?.descriptor ?? null;
  const state = engine?.loading ? 'lädt' : engine?.loaded ? 'geladen' : 'nicht geladen';
  return (
    <Card>
      <CardHeader>
        <CardTitle>Erkennung</CardTitle>
      </CardHeader>
      <CardBody>
        <LabelValueRow label="Zustand" value={state} muted={!engine?.loaded} />
        <LabelValueRow label="Modell" value={descriptor?.modelId ?? fallbackModel ?? '—'} />
        <LabelValueRow label="Rechenpfad" value={computePathLabel(descriptor?.backend)} />
        <LabelValueRow label="Threads" value={descriptor ? String(descriptor.threads) : '—'} />
        <LabelValueRow label="whisper.cpp" value={descriptor?.whisperCpp ?? '—'} />
        {engine?.note && <p className="mt-2 text-[12px] text-amber-300">{engine.note}</p>}
      </CardBody>
    </Card>
  );
}

function HardwareCard({
  hardware,
  cuda,
  refreshing,
  onRefresh,
}: {
  hardware: HardwareInfo | null;
  cuda: CudaStatus | null;
  refreshing: boolean;
  onRefresh: () => void;
}) {
  const system = hardware?.system;
  const gpu = hardware?.gpu ?? null;
  const runtime = !cuda
    ? 'nicht abgefragt'
    : cuda.state === 'ready'
      ? 'eingerichtet'
      : cuda.state === 'partial'
        ? 'unvollständig'
        : 'nicht vorhanden';
  return (
    <Card>
      <CardHeader>
        <CardTitle>Hardware</CardTitle>
        <button
          type="button"
          aria-label="Hardware neu erheben"
          disabled={refreshing}
          onClick={onRefresh}
          className="text-zinc-400 hover:text-zinc-100 disabled:opacity-50"
        >
          <RefreshCw size={13} className={cn(refreshing && 'animate-spin')} aria-hidden />
        </button>
      </CardHeader>
      <CardBody>
        <LabelValueRow label="Prozessor" value={system?.cpu ?? '—'} />
        <LabelValueRow
          label="Kerne"
          value={
            system ? (system.physicalCores !== null ? `${system.physicalCores} / ${system.logicalCores}` : String(system.logicalCores)) : '—'
          }
        />
        <LabelValueRow
          label="Arbeitsspeicher"
          value={system ? `${formatGb(system.availableRamMb)} von ${formatGb(system.totalRamMb)} frei` : '—'}
        />
        <LabelValueRow label="Grafikkarte" value={gpu?.name ?? 'keine NVIDIA-Karte'} muted={!gpu} />
        {gpu && (
          <>
            <LabelValueRow label="Grafikspeicher" value={`${formatGb(gpu.freeVramMb)} von ${formatGb(gpu.totalVramMb)} frei`} />
            <LabelValueRow label="Rechenfähigkeit" value={gpu.computeCapability ?? 'unbekannt'} />
          </>
        )}
        <LabelValueRow label="cuBLAS-Laufzeit" value={runtime} muted={cuda?.state !== 'ready'} />
      </CardBody>
    </Card>
  );
}

function LogFolder({ logDir }: { logDir: string | null }) {
  const [copied, flash] = useFlash<true>(2000);
  if (!logDir) {
    return (
      <p className="text-[12.5px] text-amber-300">
        Es wird keine Protokolldatei geschrieben — das Verzeichnis liess sich nicht ermitteln. Meldungen gehen dann nur
        nach stderr und sind bloss sichtbar, wenn Zarvo Dedev aus einem Terminal gestartet wurde.
      </p>
    );
  }
  return (
    <div className="flex items-center justify-between gap-4">
      <div className="min-w-0">
        <div className="text-[11px] font-medium uppercase tracking-[0.09em] text-zinc-400">Protokoll</div>
        <div title={logDir} className="truncate font-mono text-[12px] text-zinc-200">
          {logDir}
        </div>
        <div className="text-[12px] text-zinc-500">Eine Datei je Tag, die letzten sieben bleiben liegen.</div>
      </div>
      <button
        type="button"
        onClick={() => void copyToClipboard(logDir).then((ok) => ok && flash(true))}
        className="shrink-0 rounded-[7px] border border-white/15 px-2.5 py-1 text-[12px] hover:bg-white/8"
      >
        {copied ? 'Kopiert' : 'Pfad kopieren'}
      </button>
    </div>
  );
}

const DEV_STATES: [string, SessionState][] = [
  ['Aufnahme', 'recording'],
  ['Whisper', 'processing'],
  ['Gemini', 'post_processing'],
  ['Einfügen', 'inserting'],
  ['Fertig', 'idle'],
  ['Fehler', 'error'],
];

function DevelopmentPanel() {
  const [refused, setRefused] = useState<SessionState | null>(null);
  const attempt = (next: SessionState) =>
    api.debugSetState(next).then(
      () => setRefused(null),
      () => setRefused(next),
    );
  return (
    <div className="rounded-[12px] border border-dashed border-white/15 px-4 py-3">
      <div className="text-[11px] font-medium uppercase tracking-[0.09em] text-zinc-400">Phase 1 · Zustände prüfen</div>
      <div className="mt-2 flex flex-wrap gap-2">
        {DEV_STATES.map(([label, next]) => (
          <button
            key={next}
            type="button"
            onClick={() => void attempt(next)}
            className={cn(
              'rounded-[7px] border px-2.5 py-1 text-[12px]',
              refused === next ? 'border-amber-400/50 text-amber-300' : 'border-white/15 hover:bg-white/8',
            )}
          >
            {label}
          </button>
        ))}
        <button
          type="button"
          onClick={() => void api.resetSession().then(appStore.setSessionState, () => {})}
          className="rounded-[7px] border border-white/15 px-2.5 py-1 text-[12px] hover:bg-white/8"
        >
          Zurücksetzen
        </button>
      </div>
      {refused && (
        <p className="mt-2 text-[12px] text-amber-300">
          Übergang nach „{refused}" wurde abgelehnt — die Zustandsmaschine lässt ihn von hier aus nicht zu.
        </p>
      )}
    </div>
  );
}
