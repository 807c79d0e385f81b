import { deleteTelemetryData, startTelemetry } from './bridge/commands';
import { messageOf } from './bridge/ipc';

/**
 * The order of switching usage telemetry: on, the installation id is made
 * first and only then the setting saved, so a failed start leaves it off; off,
 * the setting goes first and the server data is deleted afterwards.
 * Resolves with the message of a failed deletion, else null.
 */
export async function switchTelemetry(on: boolean, save: (share: boolean) => Promise<unknown>): Promise<string | null> {
  if (on) {
    try {
      await startTelemetry();
    } catch {
      return null;
    }
    await save(true);
    return null;
  }
  await save(false);
  try {
    await deleteTelemetryData();
    return null;
  } catch (failure) {
    return messageOf(failure);
  }
}
