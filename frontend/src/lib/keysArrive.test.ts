import { describe, expect, it } from 'vitest';
import { keysArrive } from './keysArrive';

describe('keysArrive', () => {
  it.each([
    [true, 'x11', true],
    [false, 'x11', false],
    [undefined, null, false],
    [true, null, true],
    // The desktop carries the keys; an X11 hook for XWayland programs may run or not.
    [false, 'portal', true],
    [false, 'fernbedienung', true],
    [undefined, 'fernbedienung', true],
  ] as const)('hook %s, way %s: %s', (hook, way, arrive) => {
    expect(keysArrive(hook, way)).toBe(arrive);
  });
});
