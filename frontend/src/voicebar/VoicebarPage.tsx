import { useEffect, useState } from 'react';
import { useSubscription } from '../lib/useSubscription';
import { cancelSession, getSessionState, getSettings, setVoicebarKlickzone, stopSession } from '../lib/bridge/commands';
import { onAuftragChanged, onStateChanged } from '../lib/bridge/events';
import { DEFAULT_APPEARANCE } from '../lib/appearance';
import type { Auftrag, SessionState } from '../lib/types';
import { VoiceBar } from './VoiceBar';

// The bar has nowhere to show a failure; it keeps its last known state instead.
const ignore = () => {};

export function VoicebarPage() {
  const [state, setState] = useState<SessionState>('idle');
  const [auftrag, setAuftrag] = useState<Auftrag>('Korrektur');
  const [appearance, setAppearance] = useState(DEFAULT_APPEARANCE);

  useSubscription(
    () => onStateChanged(setState),
    () => getSessionState().then(setState, ignore),
  );
  useSubscription(() => onAuftragChanged(setAuftrag));

  // Appearance changes made in the main window arrive when a dictation starts or ends.
  const idle = state === 'idle';
  useEffect(() => {
    getSettings().then((settings) => {
      if (settings?.appearance) setAppearance(settings.appearance);
    }, ignore);
  }, [idle]);

  return (
    <VoiceBar
      state={state}
      auftrag={auftrag}
      style={appearance.barStyle}
      scale={appearance.barScale}
      opacity={appearance.barOpacity}
      animations={appearance.animations}
      vertical={appearance.barPosition === 'middle_left' || appearance.barPosition === 'middle_right'}
      kompakt={appearance.barCompact}
      onStop={() => stopSession().catch(ignore)}
      onCancel={() => cancelSession().catch(ignore)}
      onKlickzone={(zone) => setVoicebarKlickzone(zone).catch(ignore)}
    />
  );
}
