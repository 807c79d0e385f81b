import { describe, expect, it } from 'vitest';
import { captureKeyDown, captureKeyUp, comboFromKeyEvent, isModifierOnly, type CaptureStep, type KeyPress, type Modifier } from './hotkeyCapture';

const press = (code: string, flags: Partial<Omit<KeyPress, 'code'>> = {}): KeyPress => ({
  code,
  ctrlKey: false,
  altKey: false,
  shiftKey: false,
  metaKey: false,
  ...flags,
});

describe('comboFromKeyEvent', () => {
  it.each<[string, KeyPress, string | null]>([
    ['a letter alone', press('KeyA'), null],
    ['F13 alone', press('F13'), 'F13'],
    ['F25 is no key', press('F25', { ctrlKey: true }), null],
    ['Ctrl+Shift+K', press('KeyK', { ctrlKey: true, shiftKey: true }), 'Ctrl+Shift+K'],
    ['modifiers in their fixed order', press('Digit5', { metaKey: true, shiftKey: true, altKey: true, ctrlKey: true }), 'Ctrl+Alt+Shift+Win+5'],
    ['numeric-pad Enter', press('NumpadEnter', { altKey: true }), 'Alt+Enter'],
    ['an arrow', press('ArrowLeft', { ctrlKey: true }), 'Ctrl+Left'],
    ['an unknown key', press('IntlBackslash', { ctrlKey: true }), null],
    ['a numeric-pad digit', press('Numpad5', { ctrlKey: true }), null],
    ['Ctrl alone', press('ControlLeft', { ctrlKey: true }), null],
    ['Win pressed with Ctrl held', press('MetaLeft', { ctrlKey: true, metaKey: true }), 'Ctrl+Win'],
    // GTK reports the pressed modifier's own flag only from the next event on.
    ['Super pressed with Ctrl held, Meta flag not yet set', press('MetaLeft', { ctrlKey: true }), 'Ctrl+Win'],
    ['the older name of the Super key', press('OSRight', { ctrlKey: true }), 'Ctrl+Win'],
    ['right-hand Alt with Shift', press('AltRight', { shiftKey: true }), 'Alt+Shift'],
  ])('%s', (_, event, combo) => {
    expect(comboFromKeyEvent(event)).toBe(combo);
  });

  it('counts a held Super key even when the engine gives no Meta flag with the next key', () => {
    expect(comboFromKeyEvent(press('Space'), new Set<Modifier>(['Win']))).toBe('Win+Space');
  });

  it('keeps a longer held combination when a shorter one comes after it', () => {
    expect(captureKeyDown('Ctrl+Alt+Shift', press('AltLeft', { ctrlKey: true }), new Set())).toEqual({ kind: 'ignore' });
  });
});

/** Plays key events through the capture rules; ↓ presses, ↑ releases. */
function play(events: ([dir: '↓' | '↑', code: string, flags?: Partial<KeyPress>])[]) {
  let held: string | null = null;
  const down = new Set<Modifier>();
  const heldSeen: (string | null)[] = [];
  for (const [dir, code, flags] of events) {
    const modifier = ({ ControlLeft: 'Ctrl', AltLeft: 'Alt', ShiftLeft: 'Shift', MetaLeft: 'Win' } as Record<string, Modifier>)[code];
    const step: CaptureStep = dir === '↓' ? captureKeyDown(held, press(code, flags), down) : captureKeyUp(held);
    if (modifier) (dir === '↓' ? down.add(modifier) : down.delete(modifier));
    if (step.kind === 'hold') held = step.held;
    heldSeen.push(held);
    if (step.kind === 'finish' || step.kind === 'cancel') return { end: step, heldSeen };
  }
  return { end: null, heldSeen };
}

describe('a capture', () => {
  it.each<[string, Parameters<typeof play>[0], string | null | 'cancel', (string | null)[]]>([
    ['Ctrl, then Win, then a release', [['↓', 'ControlLeft'], ['↓', 'MetaLeft', { ctrlKey: true }], ['↑', 'MetaLeft']], 'Ctrl+Win', [null, 'Ctrl+Win', 'Ctrl+Win']],
    ['Ctrl alone, released, goes on', [['↓', 'ControlLeft', { ctrlKey: true }], ['↑', 'ControlLeft']], null, [null, null]],
    ['A alone is ignored', [['↓', 'KeyA']], null, [null]],
    ['F13 alone finishes at once', [['↓', 'F13']], 'F13', [null]],
    ['Ctrl+Shift+K finishes at the K', [['↓', 'ControlLeft'], ['↓', 'ShiftLeft', { ctrlKey: true }], ['↓', 'KeyK', { ctrlKey: true, shiftKey: true }]], 'Ctrl+Shift+K', [null, 'Ctrl+Shift', 'Ctrl+Shift']],
    [
      'Ctrl and Alt, then Shift, then a release',
      [['↓', 'ControlLeft'], ['↓', 'AltLeft', { ctrlKey: true }], ['↓', 'ShiftLeft', { ctrlKey: true, altKey: true }], ['↑', 'AltLeft']],
      'Ctrl+Alt+Shift',
      [null, 'Ctrl+Alt', 'Ctrl+Alt+Shift', 'Ctrl+Alt+Shift'],
    ],
    ['Win before Ctrl still reads Ctrl+Win', [['↓', 'MetaLeft'], ['↓', 'ControlLeft', { metaKey: true }], ['↑', 'ControlLeft']], 'Ctrl+Win', [null, 'Ctrl+Win', 'Ctrl+Win']],
    ['Escape cancels', [['↓', 'ControlLeft'], ['↓', 'Escape', { ctrlKey: true }]], 'cancel', [null, null]],
  ])('%s', (_, events, result, heldSeen) => {
    const { end, heldSeen: seen } = play(events);
    if (result === null) expect(end).toBeNull();
    else if (result === 'cancel') expect(end).toEqual({ kind: 'cancel' });
    else expect(end).toEqual({ kind: 'finish', combo: result });
    expect(seen).toEqual(heldSeen);
  });
});

describe('isModifierOnly', () => {
  it.each([
    ['Ctrl+Win', true],
    [' Ctrl + Shift ', true],
    ['ctrl+win', false],
    ['Ctrl+Space', false],
    ['', false],
    [null, false],
  ])('%j → %s', (combo, only) => {
    expect(isModifierOnly(combo)).toBe(only);
  });
});
