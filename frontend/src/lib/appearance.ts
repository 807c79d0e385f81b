import type { AppearanceSettings } from './types';

/** The appearance the back end's defaults have; the voice bar shows it until it has read the settings. */
export const DEFAULT_APPEARANCE: AppearanceSettings = {
  barStyle: 'glass',
  barPosition: 'bottom_center',
  barScale: 100,
  barOpacity: 100,
  animations: true,
  cardGlass: true,
  barCompact: false,
};
