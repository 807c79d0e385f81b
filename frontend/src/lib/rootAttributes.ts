import type { AppearanceSettings } from './types';

function setSwitch(name: string, off: boolean) {
  const root = document.documentElement;
  if (off) root.setAttribute(name, 'aus');
  else root.removeAttribute(name);
}

/** The glass and motion switches of the style sheet hang on the document root. */
export function applyRootAttributes(appearance: Pick<AppearanceSettings, 'cardGlass' | 'animations'> | undefined) {
  setSwitch('data-glas', appearance ? !appearance.cardGlass : false);
  setSwitch('data-bewegung', appearance ? !appearance.animations : false);
}
