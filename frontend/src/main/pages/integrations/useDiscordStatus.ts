import { useCallback, useEffect, useState } from 'react';
import * as api from '../../../lib/bridge/commands';
import { sameRecord, useShownPoll } from '../../../lib/shownPoll';
import type { DiscordStatus } from '../../../lib/types';

const POLL_MS = 5000;

/** The Discord status and whether a client secret is stored; failures keep the last values. */
export function useDiscordStatus() {
  const [status, setStatus] = useState<DiscordStatus | null>(null);
  const [secretStored, setSecretStored] = useState(false);
  const refresh = useCallback(() => {
    api.getDiscordStatus().then((next) => setStatus((last) => (sameRecord(last, next) ? last : next)), () => {});
    api.hasDiscordSecret().then(setSecretStored, () => {});
  }, []);
  useEffect(refresh, [refresh]);
  useShownPoll(refresh, POLL_MS);
  return { status, secretStored, refresh };
}
