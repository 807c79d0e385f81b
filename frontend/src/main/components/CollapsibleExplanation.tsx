import { ChevronDown } from 'lucide-react';
import { useId, useState, type ReactNode } from 'react';
import { cn } from '../../lib/cn';

export function CollapsibleExplanation({ title, children }: { title: ReactNode; children: ReactNode }) {
  const [open, setOpen] = useState(false);
  const contentId = useId();
  return (
    <div>
      <button
        type="button"
        aria-expanded={open}
        aria-controls={contentId}
        onClick={() => setOpen(!open)}
        className="inline-flex items-center gap-1 text-[12.5px] font-medium text-zinc-400 hover:text-zinc-200"
      >
        {title}
        <ChevronDown size={13} aria-hidden className={cn('transition-transform', open && 'rotate-180')} />
      </button>
      {open && (
        <div id={contentId} className="animate-einblenden mt-2 space-y-2 text-[12.5px] text-zinc-400">
          {children}
        </div>
      )}
    </div>
  );
}
