import { useAppStore } from '../../../lib/appStore';
import type { Settings } from '../../../lib/types';
import { useSettingsPatch } from '../../../lib/useSettingsPatch';
import { CollapsibleExplanation } from '../../components/CollapsibleExplanation';
import { KeyCombo } from '../../components/KeyCombo';
import { SegmentedChoice } from '../../components/SegmentedChoice';
import { SettingsGroup, SettingsRow } from '../../components/Settings';
import { Switch } from '../../components/Switch';
import { HotkeyCapture } from './HotkeyCapture';
import { HotkeyWayNote } from './HotkeyWayNote';
import { SessionAbilities } from './SessionAbilities';
import { isModifierOnly } from './hotkeyCapture';
import { words } from '../../../lib/platformWords';

export function HotkeysTab() {
  const settings = useAppStore((s) => s.settings);
  const { patch } = useSettingsPatch();
  if (!settings) return null;
  const hotkey = settings.hotkey;
  const set = (change: Partial<Settings['hotkey']>) => void patch((s) => ({ ...s, hotkey: { ...s.hotkey, ...change } }));
  const modifierOnly = isModifierOnly(hotkey.dictation);

  return (
    <div className="flex flex-col gap-5">
      <SettingsGroup>
        <SettingsRow title="Diktat" description="Systemweit — wirkt in jeder Anwendung">
          <HotkeyCapture value={hotkey.dictation} onCommit={(dictation) => set({ dictation })} />
        </SettingsRow>
        <SettingsRow
          title="Verhalten"
          description={hotkey.mode === 'toggle' ? 'Einmal drücken startet, erneut drücken beendet' : 'Taste halten, solange gesprochen wird'}
        >
          <SegmentedChoice
            label="Auslösung"
            options={[
              { value: 'push_to_talk', label: 'Gedrückt halten' },
              { value: 'toggle', label: 'Umschalten' },
            ]}
            value={hotkey.mode}
            onChange={(mode) => set({ mode })}
          />
        </SettingsRow>
        <SettingsRow
          title="Umschalten"
          description={
            hotkey.mode === 'toggle'
              ? 'Zweite Taste, die ebenfalls umschaltet — die Diktattaste tut das gerade schon'
              : 'Schaltet um, statt zu halten. Für ein längeres Diktat, bei dem Halten unbequem wäre'
          }
        >
          <HotkeyCapture value={hotkey.toggle} onCommit={(toggle) => set({ toggle })} onClear={() => set({ toggle: null })} />
        </SettingsRow>
        <SettingsRow
          title="Bearbeiten"
          description="Markierten Text kürzen, umschreiben, im Ton ändern oder übersetzen — in jedem Programm. Braucht die Nachbearbeitung von der Seite „KI“"
        >
          <HotkeyCapture value={hotkey.prompt} onCommit={(prompt) => set({ prompt })} onClear={() => set({ prompt: null })} />
        </SettingsRow>
      </SettingsGroup>
      <HotkeyWayNote hotkey={hotkey} />
      <SessionAbilities />
      <SettingsGroup>
        <SettingsRow
          title="Taste abfangen"
          dimmed={modifierOnly}
          description={
            modifierOnly
              ? 'Wirkungslos bei einer Kombination nur aus Umschalttasten'
              : 'Andere Anwendungen bekommen die Kombination dann nicht mehr zu sehen'
          }
        >
          <Switch
            label="Taste abfangen"
            checked={hotkey.suppressOriginal}
            disabled={modifierOnly}
            onChange={(suppressOriginal) => set({ suppressOriginal })}
          />
        </SettingsRow>
      </SettingsGroup>
      {modifierOnly && (
        <p className="inline-flex flex-wrap items-center gap-1 text-[12.5px] text-zinc-400">
          Die Kombination <KeyCombo combo={hotkey.dictation} klein /> besteht nur aus Umschalttasten. Sie wird deshalb nie
          abgefangen, und {words.systemShortcut}, das auf ihr aufbaut, verwirft das begonnene Diktat.
        </p>
      )}
      <CollapsibleExplanation title="Wann das Abfangen nötig ist">
        <p>
          {words.layoutSwitch}, um das Tastaturlayout umzuschalten. Ohne Abfangen wechselt bei jedem
          Diktat die Eingabesprache mit. Dasselbe gilt für jede andere Kombination, die eine Anwendung bereits belegt.
        </p>
        <p>
          Strg oder {words.superKeyNoun} allein zu schlucken kommt dafür nicht in Frage — das machte die Tastatur
          unbrauchbar. Deshalb bleibt der Schalter bei einer Kombination aus lauter Umschalttasten gesperrt.
        </p>
      </CollapsibleExplanation>
    </div>
  );
}
