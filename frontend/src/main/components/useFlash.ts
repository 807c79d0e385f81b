import { useEffect, useRef, useState } from 'react';

/**
 * A value that shows for `ms` after each `flash` and then goes back to null,
 * as the "Kopiert" beside a copy button; a new flash starts the time anew.
 */
export function useFlash<T>(ms: number): [T | null, (value: T) => void] {
  const [value, setValue] = useState<T | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  return [
    value,
    (next: T) => {
      clearTimeout(timer.current);
      setValue(next);
      timer.current = setTimeout(() => setValue(null), ms);
    },
  ];
}
