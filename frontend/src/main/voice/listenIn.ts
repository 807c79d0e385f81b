import { useEffect } from 'react';
import { startInputMonitor, stopInputMonitor } from '../../lib/bridge/commands';

/**
 * Runs the listen-in monitor on `device` (null: the default input) while `on`.
 * Switching off, another device or leaving stops it; a stop that overtakes its
 * start is sent once more after the start has answered, so a late start can
 * never leave the microphone open. That second stop is left out once a newer
 * start was made: it would end the monitor of the device chosen since.
 */
let newestStart = 0;

export function useListenIn(device: string | null, on: boolean) {
  useEffect(() => {
    if (!on) return;
    const start = ++newestStart;
    let stopped = false;
    const stop = () => void stopInputMonitor().catch(() => {});
    startInputMonitor(device)
      .catch(() => {})
      .finally(() => {
        if (stopped && start === newestStart) stop();
      });
    return () => {
      stopped = true;
      stop();
    };
  }, [device, on]);
}
