import { useCallback, useEffect, useState } from 'react';
import * as api from '../../../lib/bridge/commands';
import type { DiscordStatus } from '../../../lib/types';

const POLL_MS = 5000;

/** The Discord status and whether a client secret is stored; failures keep the last values. */
export function useDiscordStatus() {
  const [status, setStatus] = useState<DiscordStatus | null>(null);
  const [secretStored, setSecretStored] = useState(false);
  const refresh = useCallback(() => {
    api.getDiscordStatus().then(setStatus, () => {});
    api.hasDiscordSecret().then(setSecretStored, () => {});
  }, []);
  useEffect(() => {
    refresh();
    const poll = setInterval(refresh, POLL_MS);
    return () => clearInterval(poll);
  }, [refresh]);
  return { status, secretStored, refresh };
}
