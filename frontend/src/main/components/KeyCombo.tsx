import { Fragment } from 'react';
import { cn } from '../../lib/cn';
import { words } from '../../lib/platformWords';

const KEY_NAMES: Record<string, string> = {
  Ctrl: 'Strg',
  Shift: 'Umschalt',
  Win: words.superKey,
  Space: 'Leertaste',
  Enter: 'Eingabe',
  Esc: 'Esc',
  Delete: 'Entf',
  Insert: 'Einfg',
  PageUp: 'Bild ↑',
  PageDown: 'Bild ↓',
  Left: '←',
  Right: '→',
  Up: '↑',
  Down: '↓',
};

export function keyCaps(combo: string): string[] {
  return combo
    .split('+')
    .map((part) => part.trim())
    .filter(Boolean)
    .map((part) => KEY_NAMES[part] ?? part);
}

export function KeyCombo({ combo, klein, gedrueckt }: { combo: string; klein?: boolean; gedrueckt?: boolean }) {
  // Long combinations (Strg + Umschalt + Leertaste) wrap between caps
  // instead of running out of a narrow card.
  return (
    <span className="inline-flex max-w-full flex-wrap items-center gap-1">
      {keyCaps(combo).map((cap, i) => (
        <Fragment key={i}>
          {i > 0 && <span className="text-[10px] text-zinc-500">+</span>}
          <kbd
            className={cn(
              'whitespace-nowrap rounded-md border border-white/15 bg-white/5 px-1.5 py-px font-sans font-medium text-zinc-200 shadow-[0_1px_0_#ffffff14]',
              klein ? 'text-[10px]' : 'text-[11px]',
              gedrueckt && 'kappe-gedrueckt',
            )}
          >
            {cap}
          </kbd>
        </Fragment>
      ))}
    </span>
  );
}
