import { useEffect, useState } from 'react';
import { useAppStore } from '../../../lib/appStore';
import type { Settings } from '../../../lib/types';
import { useSettingsPatch } from '../../../lib/useSettingsPatch';
import { CollapsibleExplanation } from '../../components/CollapsibleExplanation';
import { SegmentedChoice } from '../../components/SegmentedChoice';
import { SettingsGroup, SettingsRow } from '../../components/Settings';
import { Switch } from '../../components/Switch';
import { words } from '../../../lib/platformWords';
import { getInsertionWay } from '../../../lib/bridge/commands';

function NameField({ stored, onSave }: { stored: string | null; onSave: (name: string | null) => void }) {
  const [draft, setDraft] = useState(stored ?? '');
  useEffect(() => setDraft(stored ?? ''), [stored]);
  const leave = () => {
    const name = draft.trim() || null;
    if (name !== (stored ?? null)) onSave(name);
  };
  return (
    <input
      aria-label="Name"
      placeholder="ohne Namen"
      maxLength={64}
      spellCheck={false}
      value={draft}
      onChange={(e) => setDraft(e.target.value)}
      onBlur={leave}
      onKeyDown={(e) => {
        if (e.key === 'Enter') e.currentTarget.blur();
        if (e.key === 'Escape') setDraft(stored ?? '');
      }}
      className="h-[34px] w-[200px] rounded-[9px] border border-white/12 bg-black/20 px-3 text-center text-[13px] text-zinc-100 placeholder:text-zinc-600 focus:border-white/30 focus:outline-none"
    />
  );
}

/** Where the desktop keeps the clipboard to itself: why every text is typed, whatever the stored method says. */
function usePasteHint(): string | null {
  const [hint, setHint] = useState<string | null>(null);
  useEffect(() => {
    let current = true;
    getInsertionWay().then(
      (answer) => current && setHint(answer.paste ? null : answer.hint),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, []);
  return hint;
}

export function GeneralTab() {
  const settings = useAppStore((s) => s.settings);
  const { patch } = useSettingsPatch();
  const pasteHint = usePasteHint();
  if (!settings) return null;
  const general = (change: Partial<Settings['general']>) => void patch((s) => ({ ...s, general: { ...s.general, ...change } }));
  const { startWithWindows, minimizeToTray, showNotifications, userName } = settings.general;
  const onTargetChanged = settings.input.onTargetChanged;

  return (
    <div className="flex flex-col gap-5">
      <SettingsGroup>
        <SettingsRow title="Name" description="Für die Begrüssung auf dem Dashboard. Bleibt auf diesem Gerät.">
          <NameField stored={userName} onSave={(name) => general({ userName: name })} />
        </SettingsRow>
      </SettingsGroup>
      <SettingsGroup>
        <SettingsRow title={words.startWithSystem} description="Zarvo Dedev läuft ab der Anmeldung im Infobereich mit">
          <Switch label={words.startWithSystem} checked={startWithWindows} onChange={(on) => general({ startWithWindows: on })} />
        </SettingsRow>
        <SettingsRow
          title="Beim Schliessen in den Infobereich"
          description={
            minimizeToTray
              ? 'Das Kreuz verbirgt das Fenster; beendet wird über den Infobereich'
              : 'Das Kreuz beendet Zarvo Dedev — der Hotkey wirkt danach nicht mehr'
          }
        >
          <Switch label="Beim Schliessen in den Infobereich" checked={minimizeToTray} onChange={(on) => general({ minimizeToTray: on })} />
        </SettingsRow>
        <SettingsRow
          title="Benachrichtigungen"
          description={`${words.notifications} — der Weg, der dich auch bei geschlossenem Fenster erreicht`}
        >
          <Switch label="Benachrichtigungen" checked={showNotifications} onChange={(on) => general({ showNotifications: on })} />
        </SettingsRow>
      </SettingsGroup>
      <SettingsGroup>
        <SettingsRow
          title="Wenn du das Fenster wechselst"
          description={
            onTargetChanged === 'keep'
              ? 'Der Text wird zurückgehalten und liegt in der Zwischenablage'
              : 'Der Text wird eingefügt, wo du gerade bist'
          }
        >
          <SegmentedChoice
            label="Wenn du das Fenster wechselst"
            options={[
              { value: 'keep', label: 'Text aufheben' },
              { value: 'insert', label: 'Trotzdem einfügen' },
            ]}
            value={onTargetChanged}
            onChange={(value) => void patch((s) => ({ ...s, input: { ...s.input, onTargetChanged: value } }))}
          />
        </SettingsRow>
        {pasteHint && (
          <SettingsRow title="Einfügen" description={pasteHint}>
            <span className="text-[13px] text-amber-300">Durch Tippen</span>
          </SettingsRow>
        )}
      </SettingsGroup>
      <CollapsibleExplanation title="Warum das Zurückhalten die Vorgabe ist">
        <p>
          Zwischen dem Loslassen der Taste und dem fertigen Text liegt die Nachbearbeitung — über eine CLI sind das
          Sekunden. Bis Fassung 0.1.5 ging der Text in der Zeit an ein Spiel, zu dem du gewechselt hattest: Das Tippen
          drückte dort Spieltasten, das Einfügen tat nichts, weil die Zwischenablage gleich danach zurückgestellt wurde —
          und der Text war verloren.
        </p>
        <p>
          Zurückgehalten bleibt er in der Zwischenablage und steht ausserdem auf dem Dashboard. Einfügen, wo du gerade
          bist, passt dann, wenn du bewusst erst diktierst und danach dorthin wechselst, wo der Text hingehört.
        </p>
      </CollapsibleExplanation>
      <p className="text-[12px] text-zinc-500">
        Der Name wird nirgendwohin übertragen — auch nicht an Gemini, das ausschliesslich den zu verbessernden Text
        erhält. Zarvo Dedev gibt es vorerst nur im dunklen Erscheinungsbild; deshalb steht hier keine Wahl.
      </p>
    </div>
  );
}
