import { getHotkeyWay } from './bridge/commands';
import { useAppStore } from './appStore';
import type { HotkeyWay } from './types';
import { useFetchOnShow } from './useFetchOnShow';

/**
 * Whether the dictation keys reach the program: its X11 hook runs, or the
 * desktop carries them, through its shortcut portal or through its key
 * bindings calling the remote control. On a Wayland desktop the hook may
 * not run at all although the keys work. Until the way is known, the hook
 * alone decides.
 */
export function keysArrive(hookActive: boolean | undefined, way: HotkeyWay['way'] | null): boolean {
  return hookActive === true || way === 'portal' || way === 'fernbedienung';
}

/** `keysArrive` for the running program, the way read once per showing. */
export function useKeysArrive(): boolean {
  const hookActive = useAppStore((s) => s.appInfo?.hotkeyActive);
  const way = useFetchOnShow<HotkeyWay | null>(getHotkeyWay, null);
  return keysArrive(hookActive, way?.way ?? null);
}
