import { Check, Cloud, ShieldCheck, X as Cross } from 'lucide-react';
import { useEffect, useId, useRef, useState, type ReactNode } from 'react';
import logo from '../../assets/logo.png';
import { appStore, useAppStore } from '../../lib/appStore';
import { downloadModel, getAudioDevices, getCudaStatus, installCudaRuntime } from '../../lib/bridge/commands';
import { IpcError, messageOf } from '../../lib/bridge/ipc';
import { cn } from '../../lib/cn';
import { formatBytes } from '../../lib/format';
import { useKeysArrive } from '../../lib/keysArrive';
import { usePageShown } from '../../lib/shownPoll';
import { switchTelemetry } from '../../lib/telemetrySwitch';
import type { AudioDevice, CudaStatus, Settings, Transcript } from '../../lib/types';
import { useSettingsPatch } from '../../lib/useSettingsPatch';
import { VoiceBar } from '../../voicebar/VoiceBar';
import { KeyCombo } from '../components/KeyCombo';
import { ProgressBar } from '../components/ProgressBar';
import { Switch } from '../components/Switch';
import { CUDA_RUNTIME_ID, progressFraction } from '../models/modelLogic';
import { ErrorBanner } from '../shell/ErrorBanner';
import { useListenIn } from '../voice/listenIn';
import { InputLevelMeter } from '../voice/InputLevelMeter';
import {
  activeSteps,
  deviceDetail,
  doneModelRow,
  forwardLabel,
  greetingSuffix,
  hotkeyMessage,
  nameNeedsSaving,
  nameValue,
  nextStep,
  previousStep,
  progressText,
  RECOMMENDED_MODEL,
  stepDots,
  type OnboardingStep,
} from './onboardingRules';
import { words } from '../../lib/platformWords';

export const GUIDE_BACKGROUND =
  'radial-gradient(40% 46% at 72% 8%, rgba(255,255,255,0.16) 0%, rgba(255,255,255,0) 60%), radial-gradient(50% 50% at 18% 96%, rgba(0,0,0,0.6) 0%, rgba(0,0,0,0) 70%), linear-gradient(160deg, #26262a 0%, #111113 100%)';

const DOWNLOAD_HINT = 'Der Download lässt sich unter „Modelle“ erneut starten.';

type Patch = (change: (s: Settings) => Settings) => Promise<void>;

function Step({ title, text, wide = true, children }: { title: ReactNode; text?: ReactNode; wide?: boolean; children?: ReactNode }) {
  return (
    <div className={cn('animate-einblenden mx-auto flex w-full flex-col gap-5', wide ? 'max-w-[460px]' : 'max-w-[440px]')}>
      <div>
        <h1 className="text-[28px] font-semibold leading-tight tracking-[-0.02em] text-white">{title}</h1>
        {text && <p className="mt-2 text-[14.5px] text-zinc-400">{text}</p>}
      </div>
      {children}
    </div>
  );
}

function RadioGroup({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div role="radiogroup" aria-label={label} className="karte flex flex-col divide-y divide-white/8 overflow-hidden">
      {children}
    </div>
  );
}

function RadioRow({ checked, onChoose, children }: { checked: boolean; onChoose: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      role="radio"
      aria-checked={checked}
      onClick={onChoose}
      className={cn('flex w-full items-start gap-3 px-4 py-3 text-left hover:bg-white/4', checked && 'bg-white/6')}
    >
      <span
        aria-hidden
        className={cn(
          'mt-1 grid h-4 w-4 shrink-0 place-items-center rounded-full border',
          checked ? 'border-zinc-200' : 'border-white/25',
        )}
      >
        {checked && <span className="h-2 w-2 rounded-full bg-zinc-200" />}
      </span>
      <span className="min-w-0 flex-1">{children}</span>
    </button>
  );
}

function NameStep({ name, setName, onEnter }: { name: string; setName: (name: string) => void; onEnter: () => void }) {
  const fieldId = useId();
  return (
    <Step
      wide={false}
      title={
        <>
          <img src={logo} alt="" width={64} height={64} className="mb-5 rounded-[16px]" />
          Willkommen bei Zarvo Dedev
        </>
      }
      text="Tippen durch Sprechen — in jeder Anwendung, vollständig auf diesem Gerät. Zwei Minuten Einrichtung, dann kann es losgehen."
    >
      <div className="flex flex-col gap-1.5">
        <label htmlFor={fieldId} className="text-[13px] font-medium text-zinc-200">
          Wie sollen wir dich ansprechen?
        </label>
        <input
          id={fieldId}
          autoFocus
          maxLength={40}
          placeholder="Dein Vorname"
          value={name}
          onChange={(e) => setName(e.target.value)}
          onKeyDown={(e) => e.key === 'Enter' && onEnter()}
          className="h-10 rounded-[10px] border border-white/12 bg-black/25 px-3 text-[14px] text-zinc-100 placeholder:text-zinc-600 focus:border-white/30 focus:outline-none"
        />
        <span className="text-[12px] text-zinc-500">
          Steht nur in der Begrüssung auf dem Dashboard. Ohne Eingabe grüsst Zarvo Dedev nach Tageszeit.
        </span>
      </div>
      <div className="karte flex items-start gap-3 px-4 py-3 text-[13px] text-zinc-300">
        <ShieldCheck size={18} className="mt-0.5 shrink-0 text-emerald-400" aria-hidden />
        Alles bleibt auf diesem Gerät. Der Text deiner Diktate wird nirgends gespeichert — gespeichert werden nur
        Wortanzahl, Sprechdauer und Datum.
      </div>
    </Step>
  );
}

function MicrophoneStep({ settings, devices, greeting, patch }: { settings: Settings; devices: AudioDevice[]; greeting: string; patch: Patch }) {
  const stored = settings.audio.inputDevice;
  const choose = (inputDevice: string | null) => void patch((s) => ({ ...s, audio: { ...s.audio, inputDevice } }));
  return (
    <Step
      title={`Schön, dich zu treffen${greeting}. Welches Mikrofon?`}
      text="Sag etwas — die Balken zeigen, ob das Signal ankommt. Zum Prüfen ist das Mikrofon offen, aufgezeichnet wird nichts."
    >
      <RadioGroup label="Mikrofon">
        <RadioRow checked={stored === null} onChoose={() => choose(null)}>
          <span className="block text-[13.5px] font-medium text-zinc-100">{words.defaultDevice}</span>
          <span className="block text-[12px] text-zinc-500">{words.followsSystemSettings}</span>
          {stored === null && <InputLevelMeter className="mt-2" />}
        </RadioRow>
        {devices.map((device) => (
          <RadioRow key={device.name} checked={stored === device.name} onChoose={() => choose(device.name)}>
            <span className="block text-[13.5px] font-medium text-zinc-100">{device.name}</span>
            <span className="block text-[12px] text-zinc-500">{deviceDetail(device)}</span>
            {stored === device.name && <InputLevelMeter className="mt-2" />}
          </RadioRow>
        ))}
      </RadioGroup>
      {devices.length === 0 && (
        <p className="text-[13px] text-zinc-400">
          Es wurde kein Aufnahmegerät gefunden. Zarvo Dedev nutzt dann das {words.defaultDevice}, sobald eines
          verfügbar ist.
        </p>
      )}
    </Step>
  );
}

function ComputeStep({ settings, cuda, patch, onCuda }: { settings: Settings; cuda: CudaStatus; patch: Patch; onCuda: (status: CudaStatus) => void }) {
  const progress = useAppStore((s) => s.modelProgress);
  const runtimeProgress = progress?.modelId === CUDA_RUNTIME_ID ? progress : null;
  const ready = cuda.state === 'ready';
  const gpuChosen = settings.whisper.backend !== 'cpu';

  const choose = async (gpu: boolean) => {
    await patch((s) => ({ ...s, whisper: { ...s.whisper, backend: gpu ? 'auto' : 'cpu' } }));
    if (!gpu || ready) return;
    try {
      await installCudaRuntime();
      onCuda(await getCudaStatus());
    } catch (failure) {
      console.warn('CUDA-Laufzeit nicht ladbar', failure);
    } finally {
      // A finished or failed install leaves no progress behind that would hold up the model download.
      if (appStore.getState().modelProgress?.modelId === CUDA_RUNTIME_ID) appStore.clearModelProgress();
    }
  };

  return (
    <Step
      title="Rechenpfad"
      text={
        cuda.advice.gpu
          ? `In diesem Rechner steckt eine ${cuda.advice.gpu}. Sie erkennt Gesprochenes um ein Vielfaches schneller als der Prozessor — dafür werden einmalig rund ${formatBytes(cuda.downloadBytes)} von NVIDIA geladen.`
          : `Die Spracherkennung kann auf der Grafikkarte laufen. Das ist deutlich schneller, verlangt aber einen einmaligen Download von rund ${formatBytes(cuda.downloadBytes)}.`
      }
    >
      <RadioGroup label="Rechenpfad">
        <RadioRow checked={gpuChosen} onChoose={() => void choose(true)}>
          <span className="flex items-center gap-2 text-[13.5px] font-medium text-zinc-100">
            Grafikkarte
            {cuda.advice.recommended && <span className="rounded-full bg-white/12 px-2 text-[10.5px] text-zinc-200">empfohlen</span>}
          </span>
          <span className="block text-[12px] text-zinc-500">
            {ready
              ? 'Bereits eingerichtet — nichts zu laden'
              : `Einmalig ${formatBytes(cuda.downloadBytes)} laden, danach ${formatBytes(cuda.installedBytes)} belegt`}
          </span>
        </RadioRow>
        <RadioRow checked={!gpuChosen} onChoose={() => void choose(false)}>
          <span className="block text-[13.5px] font-medium text-zinc-100">Prozessor</span>
          <span className="block text-[12px] text-zinc-500">Kein Download. Langsamer, funktioniert überall.</span>
        </RadioRow>
      </RadioGroup>
      {cuda.advice.reason && !ready && <p className="text-[13px] text-amber-400/90">{cuda.advice.reason}</p>}
      {runtimeProgress && (
        <div>
          <ProgressBar fraction={progressFraction(runtimeProgress)} verifying={runtimeProgress.phase === 'verifying'} fill="bg-sky-400" />
          <div className="mt-1 flex justify-between text-[12px] text-zinc-400">
            <span>{runtimeProgress.phase === 'verifying' ? 'Prüfsumme wird gebildet' : 'Wird geladen'}</span>
            <span className="tabular-nums">{progressText(runtimeProgress)}</span>
          </div>
        </div>
      )}
      <p className="text-[12px] text-zinc-500">
        Die Wahl lässt sich später unter „Modelle" ändern. Der Download läuft im Hintergrund weiter und hält die
        Einrichtung nicht auf.
      </p>
    </Step>
  );
}

function ModelStep({ settings, patch }: { settings: Settings; patch: Patch }) {
  const models = useAppStore((s) => s.models);
  const progress = useAppStore((s) => s.modelProgress);

  const choose = (id: string) => {
    void patch((s) => ({ ...s, whisper: { ...s.whisper, model: id } }));
    const model = appStore.getState().models.find((m) => m.id === id);
    if (!model || model.state === 'ready' || appStore.getState().modelProgress) return;
    downloadModel(id)
      .catch((failure) =>
        appStore.setError(
          failure instanceof IpcError && failure.kind !== 'unknown'
            ? { kind: failure.kind, message: failure.message, hint: failure.hint ?? null, recoverable: failure.recoverable }
            : { kind: 'unknown', message: messageOf(failure), hint: DOWNLOAD_HINT, recoverable: true },
        ),
      )
      .finally(() => {
        // The download is over either way: its last report must not read as one still running.
        if (appStore.getState().modelProgress?.modelId === id) appStore.clearModelProgress();
        void appStore.refreshModels();
      });
  };

  return (
    <Step
      title="Modell wählen"
      text="Die Erkennung läuft vollständig auf diesem Gerät — dafür muss das Modell einmal heruntergeladen werden. Das dauert einige Minuten, läuft im Hintergrund weiter und hält die Einrichtung nicht auf."
    >
      {models.length === 0 ? (
        <p className="text-[13px] text-zinc-400">
          Der Modellkatalog konnte nicht gelesen werden. Die Auswahl lässt sich später unter „Modelle" nachholen.
        </p>
      ) : (
        <RadioGroup label="Modell">
          {models.map((model) => {
            const own = progress?.modelId === model.id ? progress : null;
            return (
              <RadioRow key={model.id} checked={settings.whisper.model === model.id} onChoose={() => choose(model.id)}>
                <span className="flex items-center gap-2">
                  <span className="text-[13.5px] font-medium text-zinc-100">{model.label}</span>
                  {model.id === RECOMMENDED_MODEL && (
                    <span className="rounded-full bg-white/12 px-2 text-[10.5px] text-zinc-200">Empfohlen</span>
                  )}
                  {model.state === 'ready' && <span className="text-[11px] text-emerald-400">bereit</span>}
                  <span className="ml-auto text-[12px] tabular-nums text-zinc-500">{formatBytes(model.sizeBytes)}</span>
                </span>
                <span className="block text-[12px] text-zinc-500">{model.note}</span>
                {own && (
                  <span className="mt-2 block">
                    <ProgressBar fraction={progressFraction(own)} verifying={own.phase === 'verifying'} />
                    <span className="mt-1 block text-right text-[11px] tabular-nums text-zinc-400">{progressText(own)}</span>
                  </span>
                )}
              </RadioRow>
            );
          })}
        </RadioGroup>
      )}
    </Step>
  );
}

function HotkeyStep({ settings, tried, recognised }: { settings: Settings; tried: boolean; recognised: string | null }) {
  const sessionState = useAppStore((s) => s.sessionState);
  const keysActive = useKeysArrive();
  const message = hotkeyMessage(keysActive, tried, recognised);
  return (
    <Step
      title="Probier die Tastenkombination"
      text={
        <span className="inline-flex flex-wrap items-center gap-1.5">
          Halte <KeyCombo combo={settings.hotkey.dictation} /> gedrückt und sag irgendetwas. Loslassen beendet die
          Aufnahme.
        </span>
      }
    >
      <div className="karte relative grid h-[150px] place-items-center overflow-hidden">
        <VoiceBar state={sessionState} />
      </div>
      <p className={cn('text-[13.5px]', message.amber ? 'text-amber-400/90' : 'text-zinc-300')}>{message.text}</p>
    </Step>
  );
}

function MithelfenStep({ settings, patch }: { settings: Settings; patch: Patch }) {
  const [busy, setBusy] = useState(false);
  const save = (shareUsageData: boolean) => patch((s) => ({ ...s, privacy: { ...s.privacy, shareUsageData } }));
  const toggle = async (on: boolean) => {
    setBusy(true);
    await switchTelemetry(on, save);
    setBusy(false);
  };
  return (
    <Step
      title="Mithelfen?"
      text="Wenn du magst, schickt Zarvo Dedev einmal am Tag ein paar Zahlen darüber, wie es auf deinem Rechner läuft. Das hilft, die Modellempfehlung und den Rechenpfad an echter Hardware auszurichten statt an Vermutungen."
    >
      <div className="karte flex items-center justify-between gap-4 px-4 py-3">
        <div>
          <div className="text-[14px] font-medium text-zinc-100">Anonyme Nutzungsdaten senden</div>
          <div className="text-[12px] text-zinc-500">Kannst du jederzeit unter „Einstellungen › Datenschutz" wieder ausschalten</div>
        </div>
        <Switch label="Anonyme Nutzungsdaten senden" checked={settings.privacy.shareUsageData} disabled={busy} onChange={(on) => void toggle(on)} />
      </div>
      <div className="grid gap-3 text-[13px]">
        <div className="flex items-start gap-2.5">
          <Cloud size={16} className="mt-0.5 shrink-0 text-zinc-400" aria-hidden />
          <div>
            <div className="font-medium text-zinc-200">Was ginge</div>
            <div className="text-zinc-400">
              Fassung und Rechenpfad · Prozessor, Arbeitsspeicher, Grafikkarte · wie viele Diktate und wie lange
              gesprochen · welche Fehlerarten aufgetreten sind
            </div>
          </div>
        </div>
        <div className="flex items-start gap-2.5">
          <Cross size={16} className="mt-0.5 shrink-0 text-zinc-400" aria-hidden />
          <div>
            <div className="font-medium text-zinc-200">Was nie geht</div>
            <div className="text-zinc-400">
              Deine Aufnahmen · der erkannte Text, auch nicht gekürzt · häufige Wörter · Namen von Fenstern und
              Programmen · Dateipfade · dein Name · deine IP-Adresse
            </div>
          </div>
        </div>
      </div>
    </Step>
  );
}

function DoneStep({ settings, greeting, patch }: { settings: Settings; greeting: string; patch: Patch }) {
  const models = useAppStore((s) => s.models);
  const progress = useAppStore((s) => s.modelProgress);
  const model = models.find((m) => m.id === settings.whisper.model);
  const row = model && doneModelRow(model.label, model.state === 'ready', progress);
  const general = (key: 'startWithWindows' | 'minimizeToTray') => (on: boolean) =>
    void patch((s) => ({ ...s, general: { ...s.general, [key]: on } }));
  return (
    <Step
      title={
        <>
          <span className="mb-5 grid h-14 w-14 place-items-center rounded-full bg-[#30d158]">
            <Check size={28} strokeWidth={3} color="#0b1f11" aria-hidden />
          </span>
          Fertig{greeting}.
        </>
      }
      text={
        <span className="inline-flex flex-wrap items-center gap-1.5">
          Halte <KeyCombo combo={settings.hotkey.dictation} /> irgendwo gedrückt und sprich. Die schwebende Leiste zeigt,
          was passiert.
        </span>
      }
    >
      <div className="karte flex flex-col divide-y divide-white/8">
        <div className="flex items-center justify-between gap-4 px-4 py-3">
          <div>
            <div className="text-[14px] font-medium text-zinc-100">{words.startWithSystem}</div>
            <div className="text-[12px] text-zinc-500">Startet ohne Fenster im Infobereich; die Diktattaste ist trotzdem sofort bereit</div>
          </div>
          <Switch label={words.startWithSystem} checked={settings.general.startWithWindows} onChange={general('startWithWindows')} />
        </div>
        <div className="flex items-center justify-between gap-4 px-4 py-3">
          <div>
            <div className="text-[14px] font-medium text-zinc-100">Im Infobereich weiterlaufen</div>
            <div className="text-[12px] text-zinc-500">Schliessen beendet Zarvo Dedev dann nicht, sondern legt es ab</div>
          </div>
          <Switch label="Im Infobereich weiterlaufen" checked={settings.general.minimizeToTray} onChange={general('minimizeToTray')} />
        </div>
        {row && (
          <div className="flex items-center justify-between gap-4 px-4 py-3">
            <div className="min-w-0">
              <div className="text-[14px] font-medium text-zinc-100">{row.title}</div>
              <div className="text-[12px] tabular-nums text-zinc-500">{row.detail}</div>
            </div>
            <ProgressBar className="w-[120px] shrink-0" fraction={row.fraction} verifying={progress?.phase === 'verifying'} />
          </div>
        )}
      </div>
    </Step>
  );
}

export function Onboarding() {
  const settings = useAppStore((s) => s.settings);
  const sessionState = useAppStore((s) => s.sessionState);
  const lastTranscript = useAppStore((s) => s.lastTranscript);
  const { patch, saving } = useSettingsPatch();
  const [step, setStep] = useState<OnboardingStep>('name');
  const [name, setName] = useState(settings?.general.userName ?? '');
  const [devices, setDevices] = useState<AudioDevice[]>([]);
  const [tried, setTried] = useState(false);
  const [recognised, setRecognised] = useState<string | null>(null);
  const [cuda, setCuda] = useState<CudaStatus | null>(null);

  useEffect(() => {
    getAudioDevices().then(setDevices, () => {});
    getCudaStatus().then(setCuda, () => {});
  }, []);
  // The microphone step's level meter is the monitor's only use here:
  // while the window is hidden nobody sees it, and the microphone rests.
  const shown = usePageShown();
  useListenIn(settings?.audio.inputDevice ?? null, step === 'microphone' && shown);
  // The text of an earlier dictation (a guide run again) is not what this
  // try recognised: only a transcript that arrives after the try began counts.
  const earlierTranscript = useRef<Transcript | null>(null);
  useEffect(() => {
    if (step !== 'hotkey' || sessionState !== 'recording') return;
    earlierTranscript.current = appStore.getState().lastTranscript;
    setTried(true);
  }, [step, sessionState]);
  useEffect(() => {
    if (step === 'hotkey' && tried && lastTranscript && lastTranscript !== earlierTranscript.current) {
      setRecognised(lastTranscript.text);
    }
  }, [step, tried, lastTranscript]);

  if (!settings) return null;
  const steps = activeSteps(cuda);
  const greeting = greetingSuffix(name);

  const goTo = (target: OnboardingStep) => {
    if (step === 'name' && nameNeedsSaving(name, settings.general.userName)) {
      void patch((s) => ({ ...s, general: { ...s.general, userName: nameValue(name) } }));
    }
    setStep(target);
  };
  const forward = () => {
    const next = nextStep(steps, step);
    if (next) goTo(next);
    else void patch((s) => ({ ...s, general: { ...s.general, userName: nameValue(name), onboardingCompleted: true } }));
  };
  const back = previousStep(steps, step);
  const isLast = nextStep(steps, step) === null;

  return (
    <section aria-label="Ersteinrichtung" className="flex h-full min-h-0 flex-col" style={{ background: GUIDE_BACKGROUND }}>
      <div className="min-h-0 flex-1 overflow-y-auto px-8 py-10">
        <div className="mx-auto mb-5 max-w-[460px] empty:hidden">
          <ErrorBanner triangle />
        </div>
        {step === 'name' && <NameStep name={name} setName={setName} onEnter={forward} />}
        {step === 'microphone' && <MicrophoneStep settings={settings} devices={devices} greeting={greeting} patch={patch} />}
        {step === 'compute' && cuda && <ComputeStep settings={settings} cuda={cuda} patch={patch} onCuda={setCuda} />}
        {step === 'model' && <ModelStep settings={settings} patch={patch} />}
        {step === 'hotkey' && <HotkeyStep settings={settings} tried={tried} recognised={recognised} />}
        {step === 'mithelfen' && <MithelfenStep settings={settings} patch={patch} />}
        {step === 'done' && <DoneStep settings={settings} greeting={greeting} patch={patch} />}
      </div>
      <footer className="flex items-center justify-between gap-4 border-t border-white/8 px-8 py-4">
        <button
          type="button"
          onClick={() => back && goTo(back)}
          className={cn('rounded-[9px] px-3 py-1.5 text-[13px] font-medium text-zinc-300 hover:bg-white/8', !back && 'invisible')}
        >
          Zurück
        </button>
        <div className="flex items-center gap-1.5" aria-hidden>
          {stepDots(step).map((dot, i) => (
            <span
              key={i}
              data-testid="schritt-punkt"
              className={cn('h-1.5 rounded-full transition-all', dot.wide ? 'w-5' : 'w-1.5', dot.lit ? 'bg-zinc-200' : 'bg-white/18')}
            />
          ))}
        </div>
        <button
          type="button"
          onClick={forward}
          disabled={isLast && saving}
          className="rounded-[9px] bg-zinc-100 px-4 py-1.5 text-[13px] font-semibold text-zinc-900 hover:bg-white disabled:opacity-60"
        >
          {forwardLabel(step, tried)}
        </button>
      </footer>
    </section>
  );
}
