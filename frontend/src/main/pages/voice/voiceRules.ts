import type { AudioDevice, Settings } from '../../../lib/types';
import type { ListOption } from '../../components/ListBox';
import { words } from '../../../lib/platformWords';

export const TONE_SETS: { value: Settings['audio']['signalToneSet']; label: string; hint: string }[] = [
  { value: 'plain', label: 'Schlicht', hint: 'Zwei knappe Töne — der bisherige Klang' },
  { value: 'bell', label: 'Glocke', hint: 'Zwei ausklingende Töne, ein leises Ping' },
  { value: 'wood', label: 'Holz', hint: 'Zwei trockene Schläge, tiefer und warm' },
  { value: 'glide', label: 'Gleiten', hint: 'Ein Ton, der eine Oktave hinaufwandert' },
  { value: 'chord', label: 'Dreiklang', hint: 'Drei Töne in Folge, freundlich' },
];

/** Only toggled recordings end on silence. */
export function toggleStartPossible(hotkey: Settings['hotkey']): boolean {
  return hotkey.mode === 'toggle' || (hotkey.toggle !== null && hotkey.toggle !== '');
}

/** The default device, the listed ones, and a stored device that is not listed, last. */
export function deviceOptions(devices: Pick<AudioDevice, 'name' | 'isDefault'>[], stored: string | null): ListOption[] {
  const options: ListOption[] = [
    { value: '', label: 'Standardgerät', hint: words.defaultDeviceHint },
    ...devices.map((d) => ({ value: d.name, label: d.name, hint: d.isDefault ? words.systemDefault : null })),
  ];
  if (stored && !devices.some((d) => d.name === stored)) {
    options.push({ value: stored, label: stored, hint: devices.length > 0 ? 'Zurzeit nicht verfügbar' : null });
  }
  return options;
}

export const percentText = (value: number) => `${Math.round(value * 100)} %`;
export const secondsText = (ms: number) => `${(ms / 1000).toFixed(1)} s`;
