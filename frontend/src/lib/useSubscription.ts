import { useEffect } from 'react';
import type { Unsubscribe } from './bridge/events';

/**
 * Holds an event subscription for as long as the component exists, and ends it
 * also when the component goes away before the subscription was confirmed.
 * Failed subscriptions are ignored: these displays keep their last value.
 */
export function useSubscription(subscribe: () => Promise<Unsubscribe>, afterSubscribed?: () => void, active = true) {
  useEffect(() => {
    if (!active) return;
    let gone = false;
    let stop: Unsubscribe | null = null;
    subscribe().then(
      (unsubscribe) => {
        if (gone) return unsubscribe();
        stop = unsubscribe;
        afterSubscribed?.();
      },
      () => {},
    );
    return () => {
      gone = true;
      stop?.();
    };
    // The callbacks are taken once per subscription; callers read fresh values through refs or setters.
  }, [active]);
}
