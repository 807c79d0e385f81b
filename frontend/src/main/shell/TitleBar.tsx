import logo from '../../assets/logo.png';
import { cn } from '../../lib/cn';
import {
  closeWindow,
  DRAG_REGION,
  minimizeWindow,
  onDragRegionMouseDown,
  toggleMaximizeWindow,
} from '../../lib/bridge/window';

const drag = { [DRAG_REGION]: '' };

function WindowButton({
  label,
  onClick,
  danger,
  children,
}: {
  label: string;
  onClick: () => void;
  danger?: boolean;
  children: React.ReactNode;
}) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      onClick={onClick}
      className={cn(
        'grid h-full w-[46px] place-items-center text-zinc-400 transition-colors hover:bg-white/8 hover:text-zinc-100',
        danger && 'hover:bg-[#e81123] hover:text-white',
      )}
    >
      <svg width="10" height="10" viewBox="0 0 10 10" fill="none" stroke="currentColor" strokeWidth="1" aria-hidden>
        {children}
      </svg>
    </button>
  );
}

export function TitleBar() {
  return (
    <div
      {...drag}
      onMouseDown={onDragRegionMouseDown}
      className="flex h-[44px] shrink-0 select-none items-center justify-between border-b border-white/8 pl-[18px]"
    >
      <div {...drag} className="flex items-center gap-2.5">
        <img src={logo} alt="" width={18} height={18} draggable={false} className="pointer-events-none" />
        <span className="pointer-events-none text-[13px] font-medium text-zinc-300">Zarvo Dedev</span>
      </div>
      <div className="flex h-full">
        <WindowButton label="Minimieren" onClick={minimizeWindow}>
          <path d="M0 5.5h10" />
        </WindowButton>
        <WindowButton label="Maximieren" onClick={toggleMaximizeWindow}>
          <rect x="0.5" y="0.5" width="9" height="9" />
        </WindowButton>
        <WindowButton label="Schliessen" onClick={closeWindow} danger>
          <path d="M0 0l10 10M10 0L0 10" />
        </WindowButton>
      </div>
    </div>
  );
}
