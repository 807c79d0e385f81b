import { useEffect, useState } from 'react';

/**
 * A record read once each time the component is shown; until it arrives and
 * when the read fails it is `initial`, and an answer after the component
 * went away is dropped.
 */
export function useFetchOnShow<T>(fetch: () => Promise<T>, initial: T): T {
  const [value, setValue] = useState<T>(initial);
  useEffect(() => {
    let gone = false;
    fetch().then(
      (answer) => !gone && setValue(answer),
      () => {},
    );
    return () => {
      gone = true;
    };
    // Read once per showing; the fetch function is fixed for the caller.
  }, []);
  return value;
}
