import { Copy } from 'lucide-react';
import { useEffect, useState } from 'react';
import { getHotkeyWay } from '../../../lib/bridge/commands';
import { copyToClipboard } from '../../../lib/clipboard';
import type { HotkeyWay, Settings } from '../../../lib/types';
import { SmallButton } from '../../components/Buttons';
import { useFlash } from '../../components/useFlash';
import { SettingsGroup, SettingsRow } from '../../components/Settings';

const DESCRIPTIONS: Record<HotkeyWay['way'], string> = {
  x11: 'Über X11: Zarvo Dedev sieht die Tasten selbst, in jedem Programm.',
  kde: 'Über die Tastenkürzel von KDE Plasma: der Desktop meldet das Drücken und Loslassen, auch das Halten der Diktattaste geht. Ändern lässt sich die Belegung auch in den Systemeinstellungen unter Kurzbefehle, Eintrag Zarvo Dedev. Eine Kombination aus Umschalttasten allein meldet KDE nicht.',
  portal:
    'Über das Portal des Desktops für Tastenkürzel: der Desktop fragt einmal nach und meldet die Tasten. Ändern lässt sich die Belegung auch in seinen Systemeinstellungen.',
  fernbedienung:
    'Über die Fernbedienung: dieser Wayland-Desktop gibt keinem Programm die globalen Tasten. Lass seine Tastenbelegung Zarvo Dedev aufrufen. Programme unter XWayland erreichen die Tasten weiterhin direkt.',
};

function description(way: HotkeyWay): string {
  if (way.way !== 'fernbedienung' || !way.portalRefusal) return DESCRIPTIONS[way.way];
  return `Über die Fernbedienung: das Portal des Desktops hat die Tastenkürzel nicht gebunden — ${way.portalRefusal}. Beim nächsten Start fragt der Desktop erneut. Bis dahin lass seine Tastenbelegung Zarvo Dedev aufrufen. Programme unter XWayland erreichen die Tasten weiterhin direkt.`;
}

function CopyableLines({ label, copyLabel, lines }: { label: string; copyLabel: string; lines: string[] }) {
  const [copied, flash] = useFlash<true>(2000);
  const text = lines.join('\n');
  return (
    <>
      <pre aria-label={label} className="overflow-x-auto rounded-md bg-black/30 p-3 text-[12px] text-zinc-200">
        {text}
      </pre>
      <div className="flex items-center gap-2">
        <SmallButton icon={Copy} label={copyLabel} onClick={() => void copyToClipboard(text).then((done) => done && flash(true))} />
        {copied && <span>Kopiert</span>}
      </div>
    </>
  );
}

/** Which way the dictation keys take on this desktop, with the lines the remote control needs. */
export function HotkeyWayNote({ hotkey }: { hotkey: Settings['hotkey'] }) {
  const [way, setWay] = useState<HotkeyWay | null>(null);
  const { dictation, toggle, prompt } = hotkey;

  useEffect(() => {
    let current = true;
    getHotkeyWay().then(
      (answer) => current && setWay(answer),
      () => current && setWay(null),
    );
    return () => {
      current = false;
    };
  }, [dictation, toggle, prompt]);

  if (!way) return null;
  return (
    <SettingsGroup>
      <SettingsRow title="Weg der Tasten" description={description(way)} />
      {way.way === 'fernbedienung' && (
        <div className="flex flex-col gap-2 px-5 py-4 text-[12.5px] text-zinc-400">
          <p>
            Für sway gehören diese Zeilen in <code>~/.config/sway/config</code>, danach <code>swaymsg reload</code>:
          </p>
          <CopyableLines label="Zeilen für sway" copyLabel="Zeilen kopieren" lines={way.swayLines} />
          {way.desktopCommands.length > 0 && (
            <>
              <p className="mt-2">
                In den Tastenkürzel-Einstellungen anderer Desktops (etwa GNOME) für jeden dieser Befehle ein eigenes
                Kürzel anlegen. Sie melden nur das Drücken, deshalb schaltet das Diktat dort um, statt zu halten:
              </p>
              <CopyableLines
                label="Befehle für die Tastenkürzel des Desktops"
                copyLabel="Befehle kopieren"
                lines={way.desktopCommands}
              />
            </>
          )}
        </div>
      )}
    </SettingsGroup>
  );
}
