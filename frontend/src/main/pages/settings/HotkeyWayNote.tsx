import { Copy, Keyboard, Trash2 } from 'lucide-react';
import { useEffect, useState } from 'react';
import { getDesktopShortcuts, getHotkeyWay, setDesktopShortcuts } from '../../../lib/bridge/commands';
import { copyToClipboard } from '../../../lib/clipboard';
import type { DesktopShortcuts, HotkeyWay, Settings } from '../../../lib/types';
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

/** GNOME's custom shortcuts: the program enters its toggle and edit commands there, shows them and takes them out. */
function GnomeShortcuts() {
  const [shortcuts, setShortcuts] = useState<DesktopShortcuts | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  useEffect(() => {
    let current = true;
    getDesktopShortcuts().then(
      (answer) => current && setShortcuts(answer),
      () => current && setShortcuts(null),
    );
    return () => {
      current = false;
    };
  }, []);
  if (!shortcuts?.available) return null;
  const change = (enter: boolean) =>
    setDesktopShortcuts(enter).then(
      (answer) => {
        setShortcuts(answer);
        setProblem(null);
      },
      (error: unknown) => setProblem(error instanceof Error ? error.message : String(error)),
    );
  const entered = shortcuts.entered.length > 0;
  return (
    <div className="mt-2 flex flex-col gap-2">
      <p>
        Unter GNOME trägt Zarvo Dedev die Befehle auch selbst als eigene Tastenkürzel ein (Einstellungen → Tastatur →
        Eigene Tastenkürzel). GNOME meldet nur das Drücken: das Diktat schaltet um. Eine Kombination nur aus
        Umschalttasten kann GNOME nicht binden, dann schlägt Zarvo Dedev Strg+Alt+D und Strg+Alt+E vor.
      </p>
      {entered && (
        <ul aria-label="Eingetragene GNOME-Tastenkürzel" className="flex flex-col gap-1">
          {shortcuts.entered.map((entry) => (
            <li key={entry.name}>
              <code>{entry.binding}</code>: {entry.name} (<code>{entry.command}</code>)
            </li>
          ))}
        </ul>
      )}
      <div className="flex items-center gap-2">
        {entered ? (
          <SmallButton icon={Trash2} label="GNOME-Tastenkürzel entfernen" onClick={() => void change(false)} />
        ) : (
          <SmallButton icon={Keyboard} label="Als GNOME-Tastenkürzel eintragen" onClick={() => void change(true)} />
        )}
        {problem && <span role="alert">{problem}</span>}
      </div>
    </div>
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
      {way.keyboardConsent && <SettingsRow title="Erlaubnis des Desktops" description={way.keyboardConsent} />}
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
              <GnomeShortcuts />
            </>
          )}
        </div>
      )}
    </SettingsGroup>
  );
}
