import { useCallback, useState } from 'react';
import { appStore, useAppStore } from './appStore';
import { saveSettings } from './bridge/commands';
import { IpcError, messageOf } from './bridge/ipc';
import type { Settings } from './types';

/** Settings are always sent whole; only the record the back end returns is adopted. */
export function useSettingsPatch() {
  const settings = useAppStore((s) => s.settings);
  const [saving, setSaving] = useState(false);

  const patch = useCallback(async (change: (current: Settings) => Settings) => {
    const current = appStore.getState().settings;
    if (!current) return;
    setSaving(true);
    try {
      appStore.setSettings(await saveSettings(change(current)));
    } catch (failure) {
      appStore.setError(
        failure instanceof IpcError
          ? { kind: failure.kind, message: failure.message, hint: failure.hint, recoverable: failure.recoverable }
          : { kind: 'unknown', message: messageOf(failure), hint: null, recoverable: true },
      );
    } finally {
      setSaving(false);
    }
  }, []);

  return { settings, patch, saving };
}
