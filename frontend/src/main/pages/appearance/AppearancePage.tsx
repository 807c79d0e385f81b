import { Check } from 'lucide-react';
import { useEffect, useId, useState } from 'react';
import { cn } from '../../../lib/cn';
import type { AppearanceSettings, SessionState } from '../../../lib/types';
import { useSettingsPatch } from '../../../lib/useSettingsPatch';
import { VoiceBar } from '../../../voicebar/VoiceBar';
import { CommitSlider } from '../../components/CommitSlider';
import { PageHeader } from '../../components/PageHeader';
import { SettingsGroup, SettingsRow } from '../../components/Settings';
import { Switch } from '../../components/Switch';
import { BAR_POSITIONS, BAR_STYLES, isSidePosition, nextPreviewState, PREVIEW_STEP_MS } from './preview';

const STAGE_BACKGROUND =
  'radial-gradient(60% 80% at 70% 0%, rgba(255,255,255,0.18) 0%, rgba(255,255,255,0) 60%), linear-gradient(160deg, #3a3a40 0%, #1a1a1d 100%)';
const SAMPLE_BACKGROUND =
  'radial-gradient(70% 90% at 30% 0%, rgba(255,255,255,0.14) 0%, rgba(255,255,255,0) 60%), linear-gradient(160deg, #33333a 0%, #17171a 100%)';

const percent = (n: number) => `${n} %`;

function PreviewBar({ look }: { look: AppearanceSettings }) {
  const [state, setState] = useState<SessionState>('recording');
  useEffect(() => {
    const next = nextPreviewState(state);
    if (!next) return;
    const timer = setTimeout(() => setState(next), PREVIEW_STEP_MS);
    return () => clearTimeout(timer);
  }, [state]);
  return (
    <VoiceBar
      state={state}
      simulate
      style={look.barStyle}
      scale={look.barScale}
      opacity={look.barOpacity}
      animations={look.animations}
      kompakt={look.barCompact}
      onStop={() => setState('processing')}
      onCancel={() => setState('recording')}
    />
  );
}

export function AppearancePage() {
  const { settings, patch } = useSettingsPatch();
  const styleGroup = useId();
  if (!settings) return null;
  const look = settings.appearance;
  const write = (change: Partial<AppearanceSettings>) =>
    void patch((s) => ({ ...s, appearance: { ...s.appearance, ...change } }));
  const side = isSidePosition(look.barPosition);

  return (
    <div className="flex max-w-[760px] flex-col gap-[22px]">
      <PageHeader title="Darstellung" description="Wie die Flächen im Fenster aussehen — und die schwebende Leiste." />
      <SettingsGroup>
        <SettingsRow title="Glaseffekt" description="Flächen mit Verlauf, Lichtkante und Schatten — aus wirkt flacher und ruhiger">
          <Switch label="Glaseffekt" checked={look.cardGlass} onChange={(cardGlass) => write({ cardGlass })} />
        </SettingsRow>
      </SettingsGroup>
      <div
        className="flex h-[120px] items-center justify-center rounded-[14px] border border-white/10"
        style={{ background: STAGE_BACKGROUND }}
      >
        <PreviewBar look={look} />
      </div>
      <div role="radiogroup" aria-label="Stil" className="grid grid-cols-3 gap-3">
        {BAR_STYLES.map((style) => {
          const chosen = look.barStyle === style.value;
          return (
            <button
              key={style.value}
              type="button"
              role="radio"
              aria-checked={chosen}
              aria-label={style.label}
              aria-describedby={`${styleGroup}-${style.value}`}
              onClick={() => write({ barStyle: style.value })}
              className={cn('karte flex flex-col justify-start px-[14px] pb-[14px] pt-3 text-left', chosen ? 'karte-gewaehlt' : 'karte-klickbar')}
            >
              <div
                className="flex h-[66px] items-center justify-center overflow-hidden rounded-[10px]"
                style={{ background: SAMPLE_BACKGROUND }}
              >
                <VoiceBar state="recording" simulate style={style.value} animations={look.animations} probenlaenge={176} />
              </div>
              <div className="mt-2.5 flex items-center gap-1 text-[13.5px] font-medium">
                {chosen && <Check size={13} aria-hidden />}
                {style.label}
              </div>
              <div id={`${styleGroup}-${style.value}`} className="text-[12px] text-zinc-400">
                {style.hint}
              </div>
            </button>
          );
        })}
      </div>
      <SettingsGroup>
        <SettingsRow
          title="Position"
          description={side ? 'Seitlich in der Mitte steht die Leiste hochkant am Rand' : 'Wo die Leiste auf dem Bildschirm erscheint'}
        >
          <div role="radiogroup" aria-label="Position" className="grid grid-cols-3 gap-1">
            {BAR_POSITIONS.map((position) => (
              <button
                key={position.value}
                type="button"
                role="radio"
                aria-checked={look.barPosition === position.value}
                aria-label={position.label}
                title={position.label}
                onClick={() => write({ barPosition: position.value })}
                className={cn(
                  'h-[18px] w-[26px] rounded-[4px]',
                  look.barPosition === position.value ? 'bg-white/70' : 'bg-white/12 hover:bg-white/30',
                )}
              />
            ))}
          </div>
        </SettingsRow>
        <SettingsRow
          title="Kompakt"
          description={
            side
              ? 'Seitlich ist die Leiste immer kompakt: Mikrofon, Wellenform und Abbrechen'
              : 'Nur Mikrofon, Wellenform und Abbrechen — ohne Beschriftung und ohne „Fertig“'
          }
        >
          <Switch label="Kompakt" checked={look.barCompact} onChange={(barCompact) => write({ barCompact })} />
        </SettingsRow>
        <SettingsRow title="Grösse">
          <CommitSlider label="Grösse" min={70} max={130} step={5} value={look.barScale} format={percent} onCommit={(barScale) => write({ barScale })} />
        </SettingsRow>
        <SettingsRow title="Deckkraft">
          <CommitSlider label="Deckkraft" min={40} max={100} step={5} value={look.barOpacity} format={percent} onCommit={(barOpacity) => write({ barOpacity })} />
        </SettingsRow>
        <SettingsRow title="Animationen" description="Wellenform und Pulsieren der Leiste, Einflug und Bewegungen im Fenster">
          <Switch label="Animationen" checked={look.animations} onChange={(animations) => write({ animations })} />
        </SettingsRow>
      </SettingsGroup>
      <p className="text-[12px] text-zinc-500">
        Die Position richtet das Fenster der Leiste im Kern aus. Hier wird sie nur gewählt und gespeichert; das Fenster
        rückt beim nächsten Erscheinen der Leiste an die neue Stelle.
      </p>
    </div>
  );
}
