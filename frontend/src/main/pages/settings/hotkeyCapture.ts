// How key presses become a key-combination text while a capture runs.

export const MODIFIERS = ['Ctrl', 'Alt', 'Shift', 'Win'] as const;
export type Modifier = (typeof MODIFIERS)[number];

/** The physical modifier keys. WebKitGTK names the Super key "MetaLeft", older engines "OSLeft". */
const MODIFIER_CODES: Record<string, Modifier> = {
  ControlLeft: 'Ctrl',
  ControlRight: 'Ctrl',
  AltLeft: 'Alt',
  AltRight: 'Alt',
  ShiftLeft: 'Shift',
  ShiftRight: 'Shift',
  MetaLeft: 'Win',
  MetaRight: 'Win',
  OSLeft: 'Win',
  OSRight: 'Win',
};

const NAMED_KEYS: Record<string, string> = {
  Space: 'Space',
  Enter: 'Enter',
  NumpadEnter: 'Enter',
  Tab: 'Tab',
  Escape: 'Esc',
  Backspace: 'Backspace',
  Insert: 'Insert',
  Delete: 'Delete',
  Home: 'Home',
  End: 'End',
  PageUp: 'PageUp',
  PageDown: 'PageDown',
  ArrowLeft: 'Left',
  ArrowUp: 'Up',
  ArrowRight: 'Right',
  ArrowDown: 'Down',
  CapsLock: 'CapsLock',
  Pause: 'Pause',
};

export interface KeyPress {
  code: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
}

export const modifierOfCode = (code: string): Modifier | null => MODIFIER_CODES[code] ?? null;

function keyName(code: string): string | null {
  if (code in NAMED_KEYS) return NAMED_KEYS[code];
  if (/^Key[A-Z]$/.test(code)) return code.slice(3);
  if (/^Digit[0-9]$/.test(code)) return code.slice(5);
  if (/^F([1-9]|1[0-9]|2[0-4])$/.test(code)) return code;
  return null;
}

/**
 * The combination text of one key press, or null. `held` adds the modifier
 * keys the capture saw go down and not up yet: GTK reports a key's own
 * modifier only from the next event on, and may report Super without the
 * Meta flag, so the flags alone would lose the Win part.
 */
export function comboFromKeyEvent(event: KeyPress, held: ReadonlySet<Modifier> = new Set()): string | null {
  const pressedModifier = modifierOfCode(event.code);
  const flags: Record<Modifier, boolean> = {
    Ctrl: event.ctrlKey,
    Alt: event.altKey,
    Shift: event.shiftKey,
    Win: event.metaKey,
  };
  const modifiers = MODIFIERS.filter((m) => flags[m] || held.has(m) || pressedModifier === m);
  if (pressedModifier) return modifiers.length >= 2 ? modifiers.join('+') : null;
  const key = keyName(event.code);
  if (!key) return null;
  if (modifiers.length === 0 && !/^F\d+$/.test(key)) return null;
  return [...modifiers, key].join('+');
}

const partCount = (combo: string) => combo.split('+').length;
const endsInModifier = (combo: string) => (MODIFIERS as readonly string[]).includes(combo.split('+').at(-1)!);

export type CaptureStep =
  | { kind: 'cancel' }
  | { kind: 'ignore' }
  | { kind: 'hold'; held: string }
  | { kind: 'finish'; combo: string };

/** One key press during a capture, given what is held so far. */
export function captureKeyDown(held: string | null, event: KeyPress, modifiersDown: ReadonlySet<Modifier>): CaptureStep {
  if (event.code === 'Escape') return { kind: 'cancel' };
  const combo = comboFromKeyEvent(event, modifiersDown);
  if (!combo) return { kind: 'ignore' };
  if (!endsInModifier(combo)) return { kind: 'finish', combo };
  if (held === null || partCount(combo) >= partCount(held)) return { kind: 'hold', held: combo };
  return { kind: 'ignore' };
}

/** A key release finishes with what is held, when anything is. */
export const captureKeyUp = (held: string | null): CaptureStep =>
  held ? { kind: 'finish', combo: held } : { kind: 'ignore' };

/** Every part, trimmed, is exactly one of the modifier names (letter case counts). */
export function isModifierOnly(combo: string | null | undefined): boolean {
  if (!combo) return false;
  const parts = combo.split('+');
  return parts.length > 0 && parts.every((part) => (MODIFIERS as readonly string[]).includes(part.trim()));
}
