import { appStore } from './appStore';
import { toIpcError } from './bridge/ipc';

/**
 * Puts a failed action into the error banner: its kind ("unknown" for anything
 * that is not an error record), message and hint; the caller decides whether
 * the banner reads as recoverable and whether the hint is kept.
 */
export function showFailure(failure: unknown, options: { recoverable: boolean; keepHint?: boolean }) {
  const { kind, message, hint } = toIpcError(failure);
  appStore.setError({
    kind,
    message,
    hint: options.keepHint === false ? null : (hint ?? null),
    recoverable: options.recoverable,
  });
}
