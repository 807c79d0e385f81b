import { Copy } from 'lucide-react';
import { useEffect, useState } from 'react';
import { getHotkeyWay } from '../../../lib/bridge/commands';
import { copyToClipboard } from '../../../lib/clipboard';
import type { HotkeyWay, Settings } from '../../../lib/types';
import { SmallButton } from '../../components/Buttons';
import { SettingsGroup, SettingsRow } from '../../components/Settings';

const DESCRIPTIONS: Record<HotkeyWay['way'], string> = {
  x11: 'Über X11: Zarvo Dedev sieht die Tasten selbst, in jedem Programm.',
  portal:
    'Über das Portal des Desktops für Tastenkürzel: der Desktop fragt einmal nach und meldet die Tasten. Ändern lässt sich die Belegung auch in seinen Systemeinstellungen.',
  fernbedienung:
    'Über die Fernbedienung: dieser Wayland-Desktop gibt keinem Programm die globalen Tasten. Lass seine Tastenbelegung Zarvo Dedev aufrufen. Programme unter XWayland erreichen die Tasten weiterhin direkt.',
};

/** Which way the dictation keys take on this desktop, with sway's lines for the remote control. */
export function HotkeyWayNote({ hotkey }: { hotkey: Settings['hotkey'] }) {
  const [way, setWay] = useState<HotkeyWay | null>(null);
  const [copied, setCopied] = useState(false);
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
  const lines = way.swayLines.join('\n');
  return (
    <SettingsGroup>
      <SettingsRow title="Weg der Tasten" description={DESCRIPTIONS[way.way]} />
      {way.way === 'fernbedienung' && (
        <div className="flex flex-col gap-2 px-5 py-4 text-[12.5px] text-zinc-400">
          <p>
            Für sway gehören diese Zeilen in <code>~/.config/sway/config</code>, danach <code>swaymsg reload</code>:
          </p>
          <pre aria-label="Zeilen für sway" className="overflow-x-auto rounded-md bg-black/30 p-3 text-[12px] text-zinc-200">
            {lines}
          </pre>
          <div className="flex items-center gap-2">
            <SmallButton
              icon={Copy}
              label="Zeilen kopieren"
              onClick={() => void copyToClipboard(lines).then(setCopied)}
            />
            {copied && <span>Kopiert</span>}
          </div>
        </div>
      )}
    </SettingsGroup>
  );
}
