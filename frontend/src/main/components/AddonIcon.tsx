import { Puzzle } from 'lucide-react';
import type { AddonInfo } from '../../lib/types';

/** The add-on's own icon as a mask, so it takes the text colour like the line icons. */
export function AddonIcon({ addon }: { addon: Pick<AddonInfo, 'iconData'> }) {
  if (!addon.iconData) return <Puzzle size={17} strokeWidth={1.8} aria-hidden />;
  const mask = `url("${addon.iconData.replace(/"/g, '%22')}") center / contain no-repeat`;
  return (
    <span
      aria-hidden
      data-testid="addon-icon"
      className="inline-block h-[18px] w-[18px] bg-current"
      style={{ mask, WebkitMask: mask }}
    />
  );
}
