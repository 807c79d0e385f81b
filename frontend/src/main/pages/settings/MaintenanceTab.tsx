import { useState } from 'react';
import { appStore, useAppStore } from '../../../lib/appStore';
import { resetSettings } from '../../../lib/bridge/commands';
import { cn } from '../../../lib/cn';
import { showFailure } from '../../../lib/showFailure';
import { useSettingsPatch } from '../../../lib/useSettingsPatch';
import { ActionButton } from '../../components/Buttons';
import { SettingsGroup, SettingsRow } from '../../components/Settings';
import { Switch } from '../../components/Switch';
import { LogUpload } from './LogUpload';
import { UpdateCard } from './UpdateCard';
import { useArming } from './useArming';

export function ResetAllButton() {
  const { armed, click } = useArming();
  const [busy, setBusy] = useState(false);
  const press = async () => {
    if (!click()) return;
    setBusy(true);
    try {
      appStore.setSettings(await resetSettings());
    } catch (failure) {
      showFailure(failure, { recoverable: true });
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="flex items-center gap-3">
      {armed && <span className="text-[12px] text-amber-400/90">Noch einmal klicken, dann gilt es</span>}
      <button
        type="button"
        disabled={busy}
        onClick={() => void press()}
        className={cn(
          'h-7 rounded-[7px] border px-2.5 text-[12px] font-medium disabled:opacity-50',
          armed ? 'border-rose-400/50 bg-rose-500/80 text-white' : 'border-rose-400/30 text-rose-300 hover:bg-rose-400/10',
        )}
      >
        {armed ? 'Wirklich zurücksetzen' : 'Zurücksetzen'}
      </button>
    </div>
  );
}

export function MaintenanceTab() {
  const settings = useAppStore((s) => s.settings);
  const { patch, saving } = useSettingsPatch();
  if (!settings) return null;
  const autoCheck = settings.general.autoUpdateCheck;
  return (
    <div className="flex flex-col gap-5">
      <UpdateCard />
      <SettingsGroup>
        <SettingsRow
          title="Beim Start nach Aktualisierungen sehen"
          description={
            autoCheck
              ? 'Der einzige Netzzugriff, den Zarvo Dedev von sich aus macht — er überträgt nichts als die Anfrage'
              : 'Es wird nur gesucht, wenn du oben auf „Suchen“ klickst'
          }
        >
          <Switch
            label="Beim Start nach Aktualisierungen sehen"
            checked={autoCheck}
            onChange={(autoUpdateCheck) => void patch((s) => ({ ...s, general: { ...s.general, autoUpdateCheck } }))}
          />
        </SettingsRow>
      </SettingsGroup>
      <SettingsGroup>
        <SettingsRow
          title="Ersteinrichtung erneut durchlaufen"
          description="Führt noch einmal durch Name, Mikrofon, Modell und Tastenkombination"
        >
          <ActionButton
            label="Neu starten"
            disabled={saving}
            onClick={() => void patch((s) => ({ ...s, general: { ...s.general, onboardingCompleted: false } }))}
          />
        </SettingsRow>
        <SettingsRow
          title="Alle Einstellungen zurücksetzen"
          description="Setzt jede Seite auf den Auslieferungszustand. Modelle und Zählwerte bleiben."
        >
          <ResetAllButton />
        </SettingsRow>
      </SettingsGroup>
      <SettingsGroup>
        <SettingsRow
          title="Protokoll an den Support senden"
          description="Schickt das Ablaufprotokoll der letzten sieben Tage und gibt dir einen Code, den du im Gespräch nennst. Erkannte Texte werden vorher entfernt"
        >
          <LogUpload />
        </SettingsRow>
      </SettingsGroup>
    </div>
  );
}
