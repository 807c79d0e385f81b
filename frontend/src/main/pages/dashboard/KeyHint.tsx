import type { Settings } from '../../../lib/types';
import { KeyCombo } from '../../components/KeyCombo';

/** "Halte … gedrückt" or "Drücke …", by the dictation mode; nothing without a key. */
export function KeyHint({ hotkey, pressed, tail }: { hotkey: Settings['hotkey']; pressed?: boolean; tail?: string }) {
  const combo = hotkey.dictation.trim();
  if (combo === '') return null;
  const keys = <KeyCombo combo={combo} gedrueckt={pressed} />;
  return hotkey.mode === 'toggle' ? (
    <>
      Drücke {keys} {tail ?? 'und sprich in ein beliebiges Textfeld'}
    </>
  ) : (
    <>
      Halte {keys} {tail ?? 'gedrückt und sprich in ein beliebiges Textfeld'}
    </>
  );
}
