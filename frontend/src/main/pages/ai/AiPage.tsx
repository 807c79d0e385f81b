import { Check, Sparkles } from 'lucide-react';
import { useCallback, useState } from 'react';
import { cn } from '../../../lib/cn';
import {
  isLocalAddress,
  needsConsent,
  ownServiceAddress,
  postProcessingOn,
  providerName,
} from '../../../lib/providers';
import { useSettingsPatch } from '../../../lib/useSettingsPatch';
import { Card } from '../../components/Card';
import { CollapsibleExplanation } from '../../components/CollapsibleExplanation';
import { PageHeader } from '../../components/PageHeader';
import { Switch } from '../../components/Switch';
import { CommandsCard } from './CommandsCard';
import { ConsentDialog } from './ConsentDialog';
import { ProviderCard } from './ProviderCard';

export function AiPage() {
  const { settings, patch } = useSettingsPatch();
  const [asking, setAsking] = useState(false);
  const closeDialog = useCallback(() => setAsking(false), []);
  if (!settings) return null;

  const on = postProcessingOn(settings);
  const name = providerName(settings.gemini.provider);
  const address = ownServiceAddress(settings);
  const local = settings.gemini.provider === 'openai_compatible' && isLocalAddress(address);

  const turn = (enable: boolean, acknowledge = false) =>
    void patch((s) => ({
      ...s,
      mode: enable ? 'ai_enhanced' : 'local',
      gemini: { ...s.gemini, enabled: enable, ...(acknowledge ? { cloudAcknowledged: true } : {}) },
    }));
  const onSwitch = (enable: boolean) => {
    if (enable && needsConsent(settings)) setAsking(true);
    else turn(enable);
  };

  return (
    <div className="flex max-w-[760px] flex-col gap-[22px]">
      <PageHeader
        title="KI-Nachbearbeitung"
        description="Bessert den erkannten Text nach — Zeichensetzung, Grammatik, Füllwörter, Selbstkorrekturen."
        aside={
          <span className="inline-flex items-center gap-2 rounded-full border border-white/10 px-3 py-1 text-[12px] text-zinc-300">
            <span
              className={cn(
                'h-2 w-2 rounded-full',
                on ? 'bg-emerald-400 shadow-[0_0_0_3px_rgba(52,211,153,0.18)]' : 'bg-zinc-500',
              )}
            />
            {on ? `an · ${name}` : 'aus'}
          </span>
        }
      />
      <Card className="flex items-start gap-4 px-5 py-4">
        <span
          className={cn(
            'flex h-10 w-10 shrink-0 items-center justify-center rounded-[10px]',
            on ? 'bg-violet-400/20 text-violet-200' : 'bg-white/6 text-zinc-400',
          )}
        >
          <Sparkles size={19} aria-hidden />
        </span>
        <div className="min-w-0 flex-1">
          <div className="flex items-baseline gap-2">
            <span className="text-[15px] font-semibold">Nachbearbeitung</span>
            <span className="inline-flex items-center gap-1 text-[12px] text-zinc-400">
              {on && <Check size={12} className="text-[#30d158]" aria-hidden />}
              {on ? 'an' : 'aus'}
            </span>
          </div>
          <div className="mt-1">
            <CollapsibleExplanation title={local ? 'Was auf diesem Rechner bleibt' : 'Was genau gesendet wird'}>
              {local ? (
                <p>
                  Die Nachbearbeitung läuft über <code className="text-zinc-200">{address}</code> — eine Adresse auf
                  diesem Rechner. Der erkannte Text geht an ein Programm daneben und nicht ins Netz. Audio verlässt das
                  Gerät ohnehin unter keinen Umständen.
                </p>
              ) : (
                <p>
                  Gesendet wird allein der von Whisper erkannte Text — keine Aufnahme, keine Datei, kein Name, kein
                  Konto. Audio verlässt das Gerät unter keinen Umständen, auch nicht zur Fehlersuche.
                </p>
              )}
              <p>
                Ausgeschaltet läuft alles ohne Netz: Erkennung, Einfügen, Zählwerte. Was Zarvo Dedev behält und wo es
                liegt, steht unter „Einstellungen › Datenschutz".
              </p>
            </CollapsibleExplanation>
          </div>
        </div>
        <Switch label="Nachbearbeitung" checked={on} onChange={onSwitch} />
      </Card>
      {asking && (
        <ConsentDialog
          providerName={name}
          onCancel={closeDialog}
          onAccept={() => {
            setAsking(false);
            turn(true, true);
          }}
        />
      )}
      <ProviderCard postProcessingOn={on} />
      <p className="text-[12px] text-zinc-500">
        Modelle auf dem eigenen Rechner sind geplant und noch nicht gebaut. Antigravity und Codex erscheinen nur, wenn
        ihre Kommandozeile auf diesem Rechner liegt.
      </p>
      <CommandsCard settings={settings} />
      <p className="text-[12px] text-zinc-500">
        Scheitert die Nachbearbeitung — kein Netz, Kontingent erschöpft, Zeitüberschreitung, eine unpassende Antwort —,
        gilt der unveränderte Text von Whisper. Du bekommst immer Text, nie eine Fehlermeldung an dessen Stelle.
      </p>
    </div>
  );
}
