import { PageHeader } from '../components/PageHeader';

export function PlaceholderPage({ label }: { label: string }) {
  return (
    <div className="max-w-[720px]">
      <PageHeader title={label} description="Noch nicht gestaltet." />
      <p className="text-[13.5px] text-zinc-400">
        Dieser Bereich ist im Entwurf angelegt, aber weder gestaltet noch gebaut. Er bleibt leer, bis es dahinter etwas
        gibt.
      </p>
    </div>
  );
}
