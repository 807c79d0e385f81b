import { useMemo, useState } from 'react';
import { useAppStore } from '../../../lib/appStore';
import { getHardware } from '../../../lib/bridge/commands';
import { cn } from '../../../lib/cn';
import type { CudaStatus, EngineStatus, HardwareInfo, Settings } from '../../../lib/types';
import { useFetchOnShow } from '../../../lib/useFetchOnShow';
import { useSettingsPatch } from '../../../lib/useSettingsPatch';
import { CommitSlider } from '../../components/CommitSlider';
import { PageHeader } from '../../components/PageHeader';
import { SegmentedChoice } from '../../components/SegmentedChoice';
import { SettingsGroup, SettingsRow } from '../../components/Settings';
import { Switch } from '../../components/Switch';
import { CudaRuntimeCard } from '../../models/CudaRuntimeCard';
import { computePathLabel, modelChoice } from '../../models/modelLogic';
import { VadModelCard } from '../../models/VadModelCard';
import { idleMinutes, idleOption, type IdleOption } from './idleRelease';
import { LanguagePicker } from './LanguagePicker';
import { ModelPathCard } from './ModelPathCard';

const IDLE_OPTIONS: { value: IdleOption; label: string }[] = [
  { value: 'aus', label: 'Aus' },
  { value: '5', label: '5 min' },
  { value: '15', label: '15 min' },
  { value: '60', label: '1 h' },
];

export function EngineStatusPill({ engine }: { engine: EngineStatus | null }) {
  if (!engine) return null;
  const loaded = engine.loaded && !engine.loading;
  const text = engine.loading ? 'wird geladen' : engine.loaded ? `bereit · ${engine.descriptor?.threads ?? '?'} Threads` : 'nicht geladen';
  return (
    <span className="karte inline-flex items-center gap-2 px-3 py-1 text-[12px] text-zinc-200">
      <span
        aria-hidden
        className={cn(
          'h-2 w-2 rounded-full',
          loaded ? 'bg-emerald-400 ring-3 ring-emerald-400/20' : engine.loading ? 'bg-amber-400 ring-3 ring-amber-400/20' : 'bg-zinc-500',
        )}
      />
      {text}
    </span>
  );
}

export function ModelsPage() {
  const settings = useAppStore((s) => s.settings);
  const appInfo = useAppStore((s) => s.appInfo);
  const engine = useAppStore((s) => s.engineStatus);
  const models = useAppStore((s) => s.models);
  const { patch } = useSettingsPatch();
  const hardware = useFetchOnShow<HardwareInfo | null>(getHardware, null);
  const [cuda, setCuda] = useState<CudaStatus | null>(null);

  const compiled = appInfo?.compiledBackend ?? engine?.compiledBackend ?? null;
  const choice = useMemo(
    () => (settings ? modelChoice(models, { compiled, hardware, cuda }, settings.whisper) : null),
    [models, compiled, hardware, cuda, settings],
  );
  if (!settings) return null;

  const whisper = settings.whisper;
  const currentPath = engine?.descriptor?.backend ?? appInfo?.compiledBackend;
  const onProcessor = currentPath === 'cpu';
  const engineThreads = engine?.descriptor?.threads;
  const set = (change: Partial<Settings['whisper']>) => void patch((s) => ({ ...s, whisper: { ...s.whisper, ...change } }));

  return (
    <div className="flex max-w-[860px] flex-col gap-5">
      <PageHeader
        title="Modelle"
        description={`Rechenpfad dieser Fassung: ${computePathLabel(currentPath)}`}
        aside={<EngineStatusPill engine={engine} />}
      />
      <ModelPathCard choice={choice} />
      {engine?.note && <p className="text-[12.5px] text-amber-400/90">{engine.note}</p>}
      <CudaRuntimeCard onReport={setCuda} />
      <SettingsGroup>
        <SettingsRow title="Sprache" description="Fest eingestellt erkennt Whisper kurze Äusserungen verlässlicher als automatisch">
          <LanguagePicker value={whisper.language} onChange={(language) => set({ language })} />
        </SettingsRow>
        <SettingsRow title="Threads automatisch" description="Leitet die Anzahl aus den Kernen dieses Rechners ab">
          <Switch
            label="Threads automatisch"
            checked={whisper.threads === null}
            onChange={(auto) => set({ threads: auto ? null : (engineThreads ?? 4) })}
          />
        </SettingsRow>
        <SettingsRow title="Threads" dimmed={whisper.threads === null}>
          <CommitSlider
            label="Threads"
            min={1}
            max={32}
            value={whisper.threads ?? engineThreads ?? 4}
            disabled={whisper.threads === null}
            onCommit={(threads) => set({ threads })}
          />
        </SettingsRow>
        <SettingsRow
          title="Modell geladen halten"
          description={
            whisper.keepModelLoaded
              ? 'Spart die Ladezeit vor jedem Diktat, belegt dafür rund 1,6 GB'
              : 'Gibt den Speicher nach jedem Diktat frei — dafür lädt das nächste neu'
          }
        >
          <Switch label="Modell geladen halten" checked={whisper.keepModelLoaded} onChange={(keepModelLoaded) => set({ keepModelLoaded })} />
        </SettingsRow>
        {whisper.keepModelLoaded && (
          <SettingsRow
            title="Nach Leerlauf freigeben"
            description={
              whisper.unloadAfterIdleMins === null
                ? 'Aus — das Modell bleibt liegen, bis die Anwendung endet'
                : `Nach ${whisper.unloadAfterIdleMins} Minuten ohne Diktat werden die rund 1,6 GB frei`
            }
          >
            <SegmentedChoice
              label="Nach Leerlauf freigeben"
              options={IDLE_OPTIONS}
              value={idleOption(whisper.unloadAfterIdleMins)}
              onChange={(option) => set({ unloadAfterIdleMins: idleMinutes(option) })}
            />
          </SettingsRow>
        )}
      </SettingsGroup>
      <SettingsGroup>
        <SettingsRow
          title="Flash Attention"
          dimmed={onProcessor}
          description={
            onProcessor
              ? 'Wirkt nur auf der Grafikkarte — diese Fassung rechnet gerade auf dem Prozessor'
              : 'Kann Encoder und Decoder auf der Grafikkarte beschleunigen. Ungemessen; gilt ab dem nächsten Laden des Modells'
          }
        >
          <Switch label="Flash Attention" checked={whisper.flashAttn} onChange={(flashAttn) => set({ flashAttn })} />
        </SettingsRow>
        <SettingsRow
          title="Ohne Zeitstempel"
          description="Der Decoder spart je Abschnitt die Zeitstempel-Token. Die Zeiten braucht niemand ausser dem Protokoll; ob der Text derselbe bleibt, zeigt erst das Diktat"
        >
          <Switch label="Ohne Zeitstempel" checked={whisper.noTimestamps} onChange={(noTimestamps) => set({ noTimestamps })} />
        </SettingsRow>
      </SettingsGroup>
      {whisper.language === 'auto' && (
        <p className="text-[12.5px] text-amber-400/90">
          Die automatische Spracherkennung braucht mehrere Sekunden Sprache, um verlässlich zu sein. Bei einem Diktat von
          anderthalb Sekunden rät sie, und whisper.cpp dekodiert denselben Abschnitt dann bis zu sechsmal. Eine fest
          eingestellte Sprache ist genauer und schneller.
        </p>
      )}
      <VadModelCard />
    </div>
  );
}
