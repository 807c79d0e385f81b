import { useCallback, useState } from 'react';
import { appStore } from '../../lib/appStore';
import { showFailure } from '../../lib/showFailure';

/**
 * The wrapper every model and runtime action runs through: one busy key at a
 * time, a failure goes to the error banner, and afterwards the progress is
 * dropped and the lists are read again, so a finished or cancelled download
 * leaves nothing behind.
 */
export function useModelAction<K>(options: {
  recoverable: boolean;
  keepHint?: boolean;
  after?: () => unknown;
}) {
  const { recoverable, keepHint, after } = options;
  const [busy, setBusy] = useState<K | null>(null);
  const run = useCallback(
    async (key: K, action: () => Promise<unknown>) => {
      setBusy(key);
      try {
        await action();
      } catch (failure) {
        showFailure(failure, { recoverable, keepHint });
      } finally {
        setBusy(null);
        appStore.clearModelProgress();
        void (after ? after() : appStore.refreshModels());
      }
    },
    [recoverable, keepHint, after],
  );
  return { busy, run };
}
