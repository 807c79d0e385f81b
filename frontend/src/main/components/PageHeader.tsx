import type { ReactNode } from 'react';

export function PageHeader({
  title,
  description,
  hint,
  aside,
}: {
  title: ReactNode;
  description?: ReactNode;
  hint?: ReactNode;
  aside?: ReactNode;
}) {
  return (
    <header className="mb-6 flex items-start justify-between gap-4">
      <div className="min-w-0">
        <h1 className="text-[26px] font-semibold tracking-[-0.02em] text-white">{title}</h1>
        {description && <p className="mt-1 text-[13.5px] text-zinc-400">{description}</p>}
        {hint}
      </div>
      {aside && <div className="shrink-0">{aside}</div>}
    </header>
  );
}
