import { listen } from './transport';
import type {
  Auftrag,
  BearbeitenGeoeffnet,
  EngineStatus,
  IpcErrorData,
  ModelProgress,
  SessionState,
  Transcript,
  UpdateProgress,
  UsageSummary,
} from '../types';

export const IPC_EVENTS = {
  stateChanged: 'state_changed',
  error: 'error',
  audioLevel: 'audio_level',
  monitorLevel: 'monitor_level',
  modelProgress: 'model_progress',
  engineStatus: 'engine_status',
  transcript: 'transcript',
  usageUpdated: 'usage_updated',
  updateProgress: 'update_progress',
  auftragChanged: 'auftrag_changed',
  bearbeitenGeoeffnet: 'bearbeiten_geoeffnet',
} as const;

export type Unsubscribe = () => void;

function subscription<T>(name: string) {
  return (callback: (payload: T) => void): Promise<Unsubscribe> =>
    listen(name, (payload) => callback(payload as T));
}

export const onStateChanged = subscription<SessionState>(IPC_EVENTS.stateChanged);
export const onError = subscription<IpcErrorData>(IPC_EVENTS.error);
export const onAudioLevel = subscription<number>(IPC_EVENTS.audioLevel);
export const onMonitorLevel = subscription<number>(IPC_EVENTS.monitorLevel);
export const onModelProgress = subscription<ModelProgress>(IPC_EVENTS.modelProgress);
export const onEngineStatus = subscription<EngineStatus>(IPC_EVENTS.engineStatus);
export const onTranscript = subscription<Transcript>(IPC_EVENTS.transcript);
export const onUsageUpdated = subscription<UsageSummary>(IPC_EVENTS.usageUpdated);
export const onUpdateProgress = subscription<UpdateProgress>(IPC_EVENTS.updateProgress);
export const onAuftragChanged = subscription<Auftrag>(IPC_EVENTS.auftragChanged);
export const onBearbeitenGeoeffnet = subscription<BearbeitenGeoeffnet>(IPC_EVENTS.bearbeitenGeoeffnet);
