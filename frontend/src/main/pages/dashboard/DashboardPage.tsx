import { Check, ChevronRight, Clock, Copy, X } from 'lucide-react';
import { useEffect, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import { appStore, useAppStore } from '../../../lib/appStore';
import { addonView } from '../../../lib/bridge/commands';
import { copyToClipboard } from '../../../lib/clipboard';
import { cn } from '../../../lib/cn';
import { formatCount, formatDecimal } from '../../../lib/format';
import { useKeysArrive } from '../../../lib/keysArrive';
import { navStore } from '../../../lib/navStore';
import type { AddonInfo, AddonViewData, Settings, Transcript, UsageSummary } from '../../../lib/types';
import { useSettingsPatch } from '../../../lib/useSettingsPatch';
import { Card, CardBody, CardHeader, CardTitle } from '../../components/Card';
import { Switch } from '../../components/Switch';
import { ModelSetupPanel } from '../../models/ModelSetupPanel';
import { addonPageId } from '../../shell/pages';
import {
  bestHours,
  counted,
  countingNumber,
  dailyGoal,
  greeting,
  hasData,
  localIsoDate,
  needsSetup,
  notInserted,
  setupSteps,
  shortCount,
  streak,
  targets,
  tempo,
  total,
  weekBars,
  wordChips,
} from './dashboardRules';
import { KeyHint } from './KeyHint';

// Once the figures have been built up with their animation, later visits show them at once.
let buildUpShown = false;

const VERLAUF = 'verlauf';

// Every new transcript remounts the result card, so that it fades in anew even with the same text.
const transcriptKeys = new WeakMap<Transcript, number>();
let nextTranscriptKey = 0;
function transcriptKey(transcript: Transcript): number {
  if (!transcriptKeys.has(transcript)) transcriptKeys.set(transcript, nextTranscriptKey++);
  return transcriptKeys.get(transcript)!;
}

function Counting({ value, className }: { value: string; className?: string }) {
  const counting = countingNumber(value);
  if (!counting) return <span className={className}>{value}</span>;
  return (
    <span className={className} aria-label={value}>
      <span aria-hidden className="zaehlt" style={{ '--zahl': counting.number } as CSSProperties} />
      <span aria-hidden>{counting.rest}</span>
    </span>
  );
}

function PaperPlane() {
  const host = useRef<HTMLDivElement>(null);
  const [wide, setWide] = useState(false);
  useEffect(() => {
    const header = host.current?.parentElement;
    if (!header || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(([entry]) => setWide(entry.contentRect.width >= 820));
    observer.observe(header);
    return () => observer.disconnect();
  }, []);
  const path =
    'M0 178 C100 178 180 120 245 120 C267 120 285 102 285 80 C285 58 267 40 245 40 C223 40 205 58 205 80 C205 102 223 120 245 120 C290 120 360 80 418 42';
  return (
    <div ref={host} aria-hidden className="pointer-events-none absolute right-0 top-0">
      {wide && (
        <svg width="242" height="110" viewBox="0 0 440 200">
          <path d={path} fill="none" stroke="rgba(255,255,255,0.3)" strokeWidth="1.5" pathLength={1} className="animate-flugbahn-linie" />
          <g className="animate-flugbahn-flieger" style={{ offsetPath: `path('${path}')` } as CSSProperties}>
            <g className="animate-flugbahn-schweben" transform="translate(-12 -12)">
              <path d="M2 12L22 3l-7 18-4-8z" fill="#f2f2f4" />
              <path d="M11 13L22 3" stroke="#8e8e94" fill="none" />
            </g>
          </g>
        </svg>
      )}
    </div>
  );
}

function GoalCard({ usage }: { usage: UsageSummary | null }) {
  const goal = dailyGoal(usage);
  return (
    <Card className="karte-einflug col-span-4 flex items-center gap-4 px-4 py-3.5">
      <div className="relative h-[78px] w-[78px] shrink-0">
        <svg viewBox="0 0 92 92" className="h-full w-full -rotate-90">
          <circle cx="46" cy="46" r="40" fill="none" stroke="rgba(255,255,255,0.1)" strokeWidth="7" />
          {goal.dash && (
            <circle
              cx="46"
              cy="46"
              r="40"
              fill="none"
              strokeWidth="7"
              strokeLinecap="round"
              strokeDasharray={goal.dash}
              className={cn('ring-fuellung', goal.reached ? 'stroke-emerald-400' : 'stroke-zinc-100')}
            />
          )}
        </svg>
        <span className="absolute inset-0 grid place-items-center text-[15px] font-semibold tabular-nums">
          {goal.percent === null ? '—' : <Counting value={`${goal.percent} %`} />}
        </span>
      </div>
      <div className="min-w-0">
        <CardTitle>Tagesziel</CardTitle>
        <div
          className="mt-1 text-[20px] font-semibold tabular-nums"
          aria-label={goal.percent === null ? goal.value : `${goal.value} Wörter, ${goal.percent} Prozent`}
        >
          {goal.value}
        </div>
        <div className="text-[12px] text-zinc-400">{goal.text}</div>
      </div>
    </Card>
  );
}

function WeekCard({ usage }: { usage: UsageSummary | null }) {
  const { bars, total: sum } = weekBars(usage);
  const today = localIsoDate(new Date());
  return (
    <Card className="karte-einflug col-span-5 px-4 py-3.5">
      <div className="flex items-center justify-between">
        <CardTitle>Deine Woche</CardTitle>
        <span className="text-[12px] text-zinc-400">{counted(sum, 'Wort', 'Wörter')}</span>
      </div>
      <div className="mt-2 flex h-[58px] items-end gap-2">
        {bars.map((bar, i) => {
          const isToday = bar.date === today;
          return (
            <div key={bar.short} className="flex h-full flex-1 flex-col items-center justify-end gap-1">
              <span className="text-[10px] tabular-nums text-zinc-500">{shortCount(bar.words)}</span>
              <span
                role="img"
                title={`${bar.long}: ${formatCount(bar.words)} Wörter`}
                aria-label={`${bar.long}: ${formatCount(bar.words)} Wörter`}
                className={cn(
                  'aufbau-y w-full rounded-[3px] transition-[height] duration-900',
                  bar.words === 0 ? 'bg-white/6' : bar.peak ? 'bg-zinc-100' : 'bg-white/16',
                  isToday && bar.words > 0 && 'animate-heute-schein',
                )}
                style={{ height: bar.words === 0 ? 3 : `${Math.max(8, bar.height * 100)}%`, '--versatz': `${i * 40}ms` } as CSSProperties}
              />
            </div>
          );
        })}
      </div>
      <div className="mt-1 flex gap-2">
        {bars.map((bar) => (
          <span
            key={bar.short}
            className={cn('flex-1 text-center text-[10.5px]', bar.date === today ? 'font-bold text-white' : 'text-zinc-500')}
          >
            {bar.short}
          </span>
        ))}
      </div>
      {sum === 0 && (
        <p className="mt-1 text-[12px] text-zinc-500">Diese Woche noch nichts diktiert. Die Balken füllen sich mit dem ersten Diktat.</p>
      )}
    </Card>
  );
}

// The flame's glow lies still behind it: a filter on the flickering shape
// would be worked out again for every change.
function Flame({ burning }: { burning: boolean }) {
  return (
    <span className="relative inline-flex">
      {burning && (
        <span
          aria-hidden
          className="pointer-events-none absolute -inset-1.5 translate-y-0.5 bg-[radial-gradient(closest-side,rgba(249,115,22,0.45),transparent)]"
        />
      )}
      <FlameShape burning={burning} />
    </span>
  );
}

function FlameShape({ burning }: { burning: boolean }) {
  return (
    <svg
      width="26"
      height="32"
      viewBox="0 0 26 32"
      aria-hidden
      className={cn('relative', burning ? 'animate-flamme-flackern' : 'opacity-40 saturate-[0.3]')}
    >
      <defs>
        <linearGradient id="flamme" x1="0" y1="0" x2="0" y2="1">
          <stop offset="0" stopColor="#fdba74" />
          <stop offset="0.45" stopColor="#f97316" />
          <stop offset="1" stopColor="#c2410c" />
        </linearGradient>
      </defs>
      <path d="M13 1c1 6 8 9 8 18a8 8 0 0 1-16 0c0-4 2-6 3-8 0 3 1 5 3 5-1-6 1-11 2-15z" fill="url(#flamme)" />
    </svg>
  );
}

function StreakCard({ usage }: { usage: UsageSummary | null }) {
  const s = streak(usage);
  return (
    <Card
      className={cn('karte-einflug col-span-3 px-4 py-3.5', s.burning && 'karte-warm')}
      style={s.burning ? { backgroundImage: 'radial-gradient(80% 60% at 50% 110%, rgba(249,115,22,0.20), transparent)' } : undefined}
    >
      <CardTitle>Serie</CardTitle>
      <div className="mt-1 flex items-end gap-2">
        <Flame burning={s.burning} />
        <Counting value={s.number} className={cn('text-[26px] font-semibold leading-none tabular-nums', s.burning ? 'text-orange-400' : 'text-white/60')} />
      </div>
      <div className="text-[11.5px] text-zinc-400">{s.unit}</div>
      <div className="mt-1 text-[12px] text-zinc-400">{s.text}</div>
    </Card>
  );
}

function EmptyState({ icon, children }: { icon?: ReactNode; children: ReactNode }) {
  return (
    <div className="flex items-center gap-3 py-2 text-[12.5px] text-zinc-400">
      {icon && <span className="grid h-8 w-8 shrink-0 place-items-center rounded-full bg-white/6">{icon}</span>}
      <p>{children}</p>
    </div>
  );
}

function HoursCard({ usage }: { usage: UsageSummary | null }) {
  const { bars, peak } = bestHours(usage);
  return (
    <Card className="karte-einflug-spaet">
      <CardHeader>
        <CardTitle>Beste Stunden</CardTitle>
        {peak !== null && <span className="text-[12px] text-zinc-400">{peak}–{peak + 1} Uhr</span>}
      </CardHeader>
      <CardBody>
        {peak === null ? (
          <EmptyState icon={<Clock size={15} aria-hidden />}>Noch nichts gezählt. Das Band zeichnet sich, sobald du diktierst.</EmptyState>
        ) : (
          <>
            <div className="flex h-[34px] items-end gap-[3px]">
              {bars.map((bar) => (
                <span
                  key={bar.hour}
                  role="img"
                  title={`${bar.hour}–${bar.hour + 1} Uhr: ${formatCount(bar.words)} Wörter`}
                  aria-label={`${bar.hour} Uhr: ${formatCount(bar.words)} Wörter`}
                  className={cn('aufbau-y flex-1 rounded-[2px]', bar.words === 0 ? 'bg-white/6' : bar.peak ? 'bg-zinc-100' : 'bg-white/16')}
                  style={{ height: bar.words === 0 ? 3 : `${Math.max(10, bar.height * 100)}%`, '--versatz': `${bar.hour * 15}ms` } as CSSProperties}
                />
              ))}
            </div>
            <div className="mt-1 flex justify-between text-[10px] text-zinc-500">
              {[0, 6, 12, 18, 24].map((h) => (
                <span key={h}>{h}</span>
              ))}
            </div>
            <p className="mt-1.5 text-[12px] text-zinc-400">
              Zwischen {peak} und {peak + 1} Uhr diktierst du am meisten.
            </p>
          </>
        )}
      </CardBody>
    </Card>
  );
}

function SpeedCard({ usage }: { usage: UsageSummary | null }) {
  const halves = [
    ['Tempo', tempo(usage)],
    ['Insgesamt', total(usage)],
  ] as const;
  return (
    <Card className="karte-einflug-spaet grid grid-cols-2 divide-x divide-white/8">
      {halves.map(([title, half]) => (
        <div key={title} className="px-4 py-3.5">
          <CardTitle>{title}</CardTitle>
          <Counting value={half.value} className="mt-1 block text-[22px] font-semibold tabular-nums" />
          <div className="text-[12px] text-zinc-400">{half.text}</div>
        </div>
      ))}
    </Card>
  );
}

function CountingOff({ text, row, onOn }: { text: string; row: string; onOn: () => void }) {
  return (
    <div className="text-[12.5px] text-zinc-400">
      <p>{text}</p>
      <div className="mt-2 flex items-center justify-between">
        <span className="text-zinc-200">{row}</span>
        <Switch label={row} checked={false} onChange={onOn} />
      </div>
    </div>
  );
}

function WordsCard({ usage, settings, onCount }: { usage: UsageSummary | null; settings: Settings; onCount: () => void }) {
  const chips = wordChips(usage);
  return (
    <Card className="karte-einflug-spaet flex-1">
      <CardHeader>
        <CardTitle>Deine häufigsten Wörter</CardTitle>
      </CardHeader>
      <CardBody>
        {!settings.privacy.countWordFrequency ? (
          <CountingOff
            text="Zählt, welche Wörter du am häufigsten diktierst — einzelne Wörter, keine Sätze. Die Liste bleibt auf diesem Gerät und wird beim Ausschalten gelöscht."
            row="Häufige Wörter zählen"
            onOn={onCount}
          />
        ) : chips.length === 0 ? (
          <EmptyState>Die Zählung läuft. Ein Wort erscheint, sobald es mehr als einmal vorgekommen ist.</EmptyState>
        ) : (
          <>
            <ul className="flex flex-wrap gap-1.5">
              {chips.map((chip, i) => (
                <li
                  key={chip.word}
                  title={`${formatCount(chip.count)}-mal`}
                  aria-label={`${chip.word}: ${formatCount(chip.count)}-mal`}
                  className={cn('rounded-full px-2.5 py-0.5', i === 0 && 'bg-zinc-100 font-medium text-zinc-900')}
                  style={
                    i === 0
                      ? undefined
                      : {
                          background: `rgba(255,255,255,${0.05 + 0.11 * chip.weight})`,
                          color: `rgba(244,244,245,${0.55 + 0.45 * chip.weight})`,
                          fontSize: 12 + Math.round(3 * chip.weight),
                        }
                  }
                >
                  {chip.word} <span className="opacity-60">{formatCount(chip.count)}</span>
                </li>
              ))}
            </ul>
            <p className="mt-2 text-[12px] text-zinc-400">
              „{chips[0].word}“ sagst du am häufigsten — {formatCount(chips[0].count)}-mal.
            </p>
          </>
        )}
      </CardBody>
    </Card>
  );
}

function TargetsCard({ usage, settings, onCount }: { usage: UsageSummary | null; settings: Settings; onCount: () => void }) {
  const list = targets(usage);
  return (
    <Card className="karte-einflug-spaet flex-1">
      <CardHeader>
        <CardTitle>Wohin du diktierst</CardTitle>
        {settings.privacy.countTargetApps && list && <span className="text-[12px] text-zinc-400">seit Beginn</span>}
      </CardHeader>
      <CardBody>
        {!settings.privacy.countTargetApps ? (
          <CountingOff
            text="Zählt, in welche Programme du diktierst — nur den Dateinamen, nie den Fenstertitel. Die Liste bleibt auf diesem Rechner und verschwindet beim Ausschalten."
            row="Zielprogramme zählen"
            onOn={onCount}
          />
        ) : !list ? (
          <EmptyState>Die Zählung läuft. Sobald du das erste Mal diktierst, steht hier, wohin.</EmptyState>
        ) : (
          <>
            <ul className="space-y-2">
              {list.rows.map((row, i) => (
                <li key={i} title={`${row.label}: ${formatCount(row.count)} Diktate`} className="text-[12.5px]">
                  <div className="flex justify-between">
                    <span className="truncate text-zinc-200">{row.label}</span>
                    <span className="tabular-nums text-zinc-400">{Math.round(row.share * 100)} %</span>
                  </div>
                  <div className="mt-1 h-[5px] rounded-full bg-white/6">
                    <div
                      className="aufbau-x h-full rounded-full bg-zinc-200"
                      style={{ width: `${Math.max(2, row.share * 100)}%`, '--versatz': `${i * 60}ms` } as CSSProperties}
                    />
                  </div>
                </li>
              ))}
            </ul>
            <p className="mt-2 text-[12px] text-zinc-400">{list.summary}</p>
          </>
        )}
      </CardBody>
    </Card>
  );
}

function RecentDictations({ addon, lastTranscript }: { addon: AddonInfo; lastTranscript: Transcript | null }) {
  const [view, setView] = useState<AddonViewData | null>(null);
  const [failed, setFailed] = useState(false);
  useEffect(() => {
    addonView(addon.id).then(
      (data) => {
        setView(data);
        setFailed(false);
      },
      () => setFailed(true),
    );
  }, [addon.id, lastTranscript]);
  return (
    <Card className="karte-einflug-spaet flex min-h-0 flex-1 flex-col">
      <CardHeader>
        <div className="flex items-center gap-2">
          <CardTitle>Letzte Diktate</CardTitle>
          <span
            title={`Aus dem Add-on „${addon.name}“ — Zarvo Dedev selbst speichert keine Diktate`}
            className="rounded-[4px] bg-white/8 px-1.5 py-px text-[9.5px] font-medium tracking-[0.08em] text-zinc-400"
          >
            ADD-ON
          </span>
        </div>
        <button
          type="button"
          onClick={() => navStore.setPage(addonPageId(addon.id))}
          className="text-[12px] text-zinc-300 hover:text-white"
        >
          Alle ansehen
        </button>
      </CardHeader>
      <CardBody className="min-h-0 overflow-y-auto">
        {failed ? (
          <EmptyState>{addon.name} antwortet gerade nicht. Unter „Integrationen“ steht, woran es liegt.</EmptyState>
        ) : !view || view.items.length === 0 ? (
          <EmptyState>{view?.note ?? 'Noch nichts diktiert. Der erste Satz erscheint hier.'}</EmptyState>
        ) : (
          <ul className="space-y-2.5">
            {view.items.slice(0, 5).map((item, i) => (
              <li key={item.id ?? i} className="text-[12.5px]">
                <div className="flex gap-2 text-[11px] text-zinc-500">
                  {item.title && <span className="tabular-nums">{item.title}</span>}
                  {item.meta && <span className="truncate">{item.meta}</span>}
                </div>
                <div title={item.text} className="truncate text-zinc-200">
                  {item.text}
                </div>
              </li>
            ))}
          </ul>
        )}
      </CardBody>
    </Card>
  );
}

function NextStep({ done, total: all, label, page, kategorie }: { done: number; total: number; label: string; page: string | null; kategorie?: string }) {
  const circumference = 2 * Math.PI * 15;
  const content = (
    <>
      <span className="relative h-10 w-10 shrink-0">
        <svg viewBox="0 0 40 40" className="h-full w-full -rotate-90">
          <circle cx="20" cy="20" r="15" fill="none" stroke="rgba(255,255,255,0.1)" strokeWidth="3" />
          <circle cx="20" cy="20" r="15" fill="none" stroke="#f4f4f5" strokeWidth="3" strokeDasharray={`${((done / 4) * circumference).toFixed(1)} ${circumference.toFixed(1)}`} />
        </svg>
        <span className="absolute inset-0 grid place-items-center text-[10px] tabular-nums">{done}/{all}</span>
      </span>
      <span className="min-w-0 flex-1 text-left">
        <span className="block text-[11px] uppercase tracking-[0.09em] text-zinc-400">Nächster Schritt</span>
        <span className="block text-[13px] font-medium">{label}</span>
      </span>
      {page && <ChevronRight size={15} aria-hidden className="text-zinc-400" />}
    </>
  );
  return (
    <button
      type="button"
      disabled={!page}
      title={page ? `Weiter zu „${label}“` : label}
      onClick={() => page && navStore.setPage(page, kategorie)}
      className="karte karte-einflug-spaet karte-klickbar flex w-full items-center gap-3 px-4 py-3 disabled:cursor-default"
    >
      {content}
    </button>
  );
}

function LastResult({ transcript, settings }: { transcript: Transcript; settings: Settings }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const missed = notInserted(transcript);
  const blank = transcript.text.trim() === '';
  const metrics = transcript.metrics;
  const showMetrics = settings.advanced.showPerformanceMetrics;
  const copy = async () => {
    if (!(await copyToClipboard(transcript.text))) return;
    setCopied(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), 1600);
  };
  const factor = metrics?.realtimeFactor ?? null;
  return (
    <Card className="animate-einblenden">
      <div className="animate-schimmer schimmer-einmal rounded-[inherit]">
        <CardHeader>
          <h2 className={cn('text-[11px] font-medium uppercase tracking-[0.09em]', missed ? 'text-amber-400' : 'text-zinc-400')}>
            {missed ? 'Nicht eingefügt' : 'Letztes Ergebnis'}
          </h2>
          <div className="flex items-center gap-2">
            {!blank && (
              <button type="button" onClick={() => void copy()} className="inline-flex items-center gap-1 text-[12px] text-zinc-300 hover:text-white">
                {copied ? <Check size={13} aria-hidden /> : <Copy size={13} aria-hidden />}
                {copied ? 'Kopiert' : 'Kopieren'}
              </button>
            )}
            <button
              type="button"
              aria-label="Ergebnis ausblenden"
              onClick={() => appStore.setLastTranscript(null)}
              className="text-zinc-400 hover:text-white"
            >
              <X size={14} aria-hidden />
            </button>
          </div>
        </CardHeader>
        <CardBody>
          {blank ? (
            <p className="text-[13px] italic text-zinc-400">
              Es wurde nichts erkannt. Sprich beim nächsten Mal etwas lauter oder näher am Mikrofon.
            </p>
          ) : (
            <p className="select-text text-[13.5px] text-zinc-100">{transcript.text}</p>
          )}
          {missed && (
            <p className="mt-1.5 text-[12px] text-amber-300/90">
              Dieser Text ist nicht im Zielfenster angekommen. Von hier lässt er sich kopieren.
            </p>
          )}
          {(showMetrics || transcript.language) && (
            <div className="mt-2 flex flex-wrap gap-x-3 text-[11.5px] text-zinc-500">
              {transcript.language && <span>Sprache: {transcript.language}</span>}
              {showMetrics && metrics?.transcriptionMs != null && <span>Erkennung: {Math.round(metrics.transcriptionMs)} ms</span>}
              {showMetrics && metrics?.audioMs != null && <span>Audio: {(metrics.audioMs / 1000).toFixed(1)} s</span>}
              {showMetrics && factor !== null && (
                <span
                  title="Audiolänge geteilt durch Erkennungsdauer. Über 1 heisst schneller als Echtzeit."
                  className={factor >= 1 ? 'text-emerald-400' : 'text-amber-400'}
                >
                  {formatDecimal(factor)}× Echtzeit
                </span>
              )}
            </div>
          )}
        </CardBody>
      </div>
    </Card>
  );
}

export function DashboardPage() {
  const { settings, patch } = useSettingsPatch();
  const sessionState = useAppStore((s) => s.sessionState);
  const engine = useAppStore((s) => s.engineStatus);
  const models = useAppStore((s) => s.models);
  const usage = useAppStore((s) => s.usage);
  const lastTranscript = useAppStore((s) => s.lastTranscript);
  const addons = useAppStore((s) => s.addons);
  const [withoutBuildUp] = useState(() => buildUpShown);
  const data = hasData(usage);
  if (data) buildUpShown = true;

  const setup = needsSetup(engine, models);
  const keysActive = useKeysArrive();
  const steps = setupSteps(models, engine, keysActive, lastTranscript);
  const next = steps.find((s) => !s.done);
  const verlauf = addons.find((a) => a.id === VERLAUF && a.enabled && a.running);
  const countOn = (key: 'countWordFrequency' | 'countTargetApps') => () =>
    void patch((s) => ({ ...s, privacy: { ...s.privacy, [key]: true } }));
  const showResult =
    !setup && lastTranscript !== null && (settings?.privacy.showLastTranscript === true || notInserted(lastTranscript));

  return (
    <div className={cn('flex min-h-full flex-col gap-[14px]', withoutBuildUp && 'ohne-aufbau')}>
      <header className="relative mb-[10px] min-h-[60px]">
        <h1 className="text-[30px] font-semibold tracking-[-0.02em] text-white">{greeting(new Date().getHours(), settings?.general.userName)}</h1>
        {settings && settings.hotkey.dictation.trim() !== '' && (
          <button
            type="button"
            title="Tastenkombination unter „Einstellungen“ ändern"
            onClick={() => navStore.setPage('settings', 'tasten')}
            className="mt-1 inline-flex items-center gap-1.5 text-[13.5px] text-zinc-400 hover:text-zinc-200"
          >
            <KeyHint hotkey={settings.hotkey} pressed={sessionState === 'recording'} />
          </button>
        )}
        <PaperPlane />
      </header>
      {!(setup && !data) && (
        <div role="group" aria-label="Kennzahlen" className="grid grid-cols-12 gap-[14px]">
          <GoalCard usage={usage} />
          <WeekCard usage={usage} />
          <StreakCard usage={usage} />
        </div>
      )}
      {setup ? (
        <div className="flex-1">
          <ModelSetupPanel />
        </div>
      ) : (
        settings && (
          <div className="grid flex-1 grid-cols-12 gap-[14px]">
            <div className="col-span-7 flex flex-col gap-[14px]">
              {verlauf ? (
                <RecentDictations addon={verlauf} lastTranscript={lastTranscript} />
              ) : (
                <TargetsCard usage={usage} settings={settings} onCount={countOn('countTargetApps')} />
              )}
              <HoursCard usage={usage} />
            </div>
            <div className="col-span-5 flex flex-col gap-[14px]">
              <SpeedCard usage={usage} />
              <WordsCard usage={usage} settings={settings} onCount={countOn('countWordFrequency')} />
              {next && <NextStep done={steps.filter((s) => s.done).length} total={steps.length} label={next.label} page={next.page} kategorie={next.kategorie} />}
            </div>
          </div>
        )
      )}
      {showResult && settings && <LastResult key={transcriptKey(lastTranscript)} transcript={lastTranscript} settings={settings} />}
    </div>
  );
}
