import { ArrowRight, Mic, Volume2 } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useAppStore } from '../../../lib/appStore';
import { getAudioDevices, playSignalToneSet } from '../../../lib/bridge/commands';
import { cn } from '../../../lib/cn';
import { navStore } from '../../../lib/navStore';
import type { AudioDevice, Settings } from '../../../lib/types';
import { useFetchOnShow } from '../../../lib/useFetchOnShow';
import { useSettingsPatch } from '../../../lib/useSettingsPatch';
import { ActionButton } from '../../components/Buttons';
import { CommitSlider } from '../../components/CommitSlider';
import { ListBox } from '../../components/ListBox';
import { PageHeader } from '../../components/PageHeader';
import { SettingsGroup, SettingsRow } from '../../components/Settings';
import { Switch } from '../../components/Switch';
import { InputLevelMeter } from '../../voice/InputLevelMeter';
import { useListenIn } from '../../voice/listenIn';
import { deviceOptions, percentText, secondsText, TONE_SETS, toggleStartPossible } from './voiceRules';

export function VoicePage() {
  const settings = useAppStore((s) => s.settings);
  const sessionState = useAppStore((s) => s.sessionState);
  const { patch } = useSettingsPatch();
  const devices = useFetchOnShow<AudioDevice[]>(getAudioDevices, []);
  const [listening, setListening] = useState(false);
  const device = settings?.audio.inputDevice ?? null;
  useListenIn(device, listening);
  // A dictation takes the microphone: listen-in goes off and stays off.
  useEffect(() => {
    if (sessionState !== 'idle') setListening(false);
  }, [sessionState]);

  if (!settings) return null;
  const audio = settings.audio;
  const set = (change: Partial<Settings['audio']>) => void patch((s) => ({ ...s, audio: { ...s.audio, ...change } }));
  const toggleStart = toggleStartPossible(settings.hotkey);
  const tone = TONE_SETS.find((t) => t.value === audio.signalToneSet);

  return (
    <div className="flex max-w-[760px] flex-col gap-5">
      <PageHeader title="Stimme" description="Das Mikrofon und wann eine Aufnahme endet." />
      <div className="karte flex flex-col gap-3 px-5 py-4">
        <div className="flex items-center gap-3">
          <span
            className={cn(
              'grid h-9 w-9 shrink-0 place-items-center rounded-full',
              listening ? 'bg-emerald-400/15 text-emerald-400' : 'bg-white/8 text-zinc-300',
            )}
          >
            <Mic size={17} aria-hidden />
          </span>
          <span className="text-[14px] font-medium">Mikrofon</span>
          <ListBox
            label="Mikrofon"
            className="ml-auto w-[280px] min-w-0"
            value={device ?? ''}
            options={deviceOptions(devices, device)}
            onChange={(value) => set({ inputDevice: value === '' ? null : value })}
          />
        </div>
        <div className="flex items-center gap-3">
          <InputLevelMeter count={56} className="flex-1" />
          <button
            type="button"
            onClick={() => setListening(!listening)}
            className="inline-flex h-7 shrink-0 items-center gap-1.5 rounded-[7px] border border-white/15 px-2.5 text-[12px] font-medium text-zinc-100 hover:bg-white/8"
          >
            {listening && <span aria-hidden className="animate-breathe bewegung-lebt h-1.5 w-1.5 rounded-full bg-emerald-400" />}
            {listening ? 'Beenden' : 'Prüfen'}
          </button>
        </div>
        <p className="text-[12px] text-zinc-500">
          {listening ? 'Das Mikrofon ist offen — aufgezeichnet wird nichts' : 'Sprich beim Prüfen; das Mikrofon geht dafür kurz an'}
        </p>
      </div>

      <h2 className="-mb-2 text-[11px] font-medium uppercase tracking-[0.09em] text-zinc-500">Aufnahme</h2>
      <SettingsGroup>
        <SettingsRow
          title="Sprachaktivitätserkennung"
          description="Schneidet Anlauf und Auslauf ab und beendet umgeschaltete Aufnahmen bei Stille"
        >
          <Switch label="Sprachaktivitätserkennung" checked={audio.vadEnabled} onChange={(vadEnabled) => set({ vadEnabled })} />
        </SettingsRow>
        <SettingsRow title="Empfindlichkeit" description="Höher heisst: Es muss deutlicher gesprochen werden" dimmed={!audio.vadEnabled}>
          <CommitSlider
            label="Empfindlichkeit"
            min={0}
            max={1}
            step={0.05}
            value={audio.vadSensitivity}
            format={percentText}
            disabled={!audio.vadEnabled}
            onCommit={(vadSensitivity) => set({ vadSensitivity })}
          />
        </SettingsRow>
        <SettingsRow
          title="Zulässige Pause"
          description="Kürzere Denkpausen beenden das Diktat nicht"
          dimmed={!audio.vadEnabled || !toggleStart}
        >
          <CommitSlider
            label="Zulässige Pause"
            min={200}
            max={5000}
            step={100}
            value={audio.vadSilenceMs}
            format={secondsText}
            disabled={!audio.vadEnabled}
            onCommit={(vadSilenceMs) => set({ vadSilenceMs })}
          />
        </SettingsRow>
        <SettingsRow
          title="Signaltöne"
          description="Zwei kurze Töne melden Beginn und Ende — aufwärts für an, abwärts für aus"
        >
          <Switch label="Signaltöne" checked={audio.signalTones} onChange={(signalTones) => set({ signalTones })} />
        </SettingsRow>
        <SettingsRow title="Klang" description={tone?.hint} dimmed={!audio.signalTones}>
          <ActionButton label="Anhören" icon={Volume2} onClick={() => void playSignalToneSet(audio.signalToneSet).catch(() => {})} />
          <ListBox
            label="Klang"
            className="w-[170px]"
            value={audio.signalToneSet}
            options={TONE_SETS}
            onChange={(value) => set({ signalToneSet: value as Settings['audio']['signalToneSet'] })}
          />
        </SettingsRow>
      </SettingsGroup>
      {audio.vadEnabled && !toggleStart && (
        <p className="text-[12.5px] text-zinc-400">
          Solange die Diktattaste gehalten wird, beendet die Stille die Aufnahme nicht — das Loslassen tut es. Die
          Erkennung schneidet dann nur Anlauf und Auslauf ab, was jedes Diktat verkürzt. Die zulässige Pause greift erst
          beim Umschalten.
        </p>
      )}
      <button
        type="button"
        onClick={() => navStore.setPage('settings', 'tasten')}
        className="inline-flex items-center gap-1.5 self-start text-[12.5px] font-medium text-zinc-400 hover:text-zinc-100"
      >
        Tastenkombinationen stehen unter Einstellungen
        <ArrowRight size={13} aria-hidden />
      </button>
    </div>
  );
}
