// Operations on the page's own window. These are the framework's commands, not
// the program's, so they bypass the error normalisation; their failures do not
// matter to anyone and are dropped.
import type { MouseEvent } from 'react';
import { send, windowLabel } from './transport';

function windowCommand(name: string) {
  return () => {
    send(`plugin:window|${name}`, { label: windowLabel() }).catch(() => {});
  };
}

export const minimizeWindow = windowCommand('minimize');
export const toggleMaximizeWindow = windowCommand('toggle_maximize');
export const closeWindow = windowCommand('close');
const startDragging = windowCommand('start_dragging');
const toggleMaximizeByDoubleClick = windowCommand('internal_toggle_maximize');

export const DRAG_REGION = 'data-drag-region';

/** Drag region: pressing on the marked element itself moves the window, a double press toggles maximised. */
export function onDragRegionMouseDown(event: MouseEvent<HTMLElement>) {
  if (event.button !== 0) return;
  if (!(event.target instanceof Element) || !event.target.hasAttribute(DRAG_REGION)) return;
  if (event.detail === 2) toggleMaximizeByDoubleClick();
  else startDragging();
}
