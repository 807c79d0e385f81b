import { Globe } from 'lucide-react';
import { ListBox } from '../../components/ListBox';
import { Flag } from './Flag';

export const LANGUAGES: { code: string; name: string; flag: string | null; hint?: string }[] = [
  { code: 'auto', name: 'Automatisch erkennen', flag: null, hint: 'Bei kurzen Diktaten unzuverlässig' },
  { code: 'de', name: 'Deutsch', flag: 'de' },
  { code: 'en', name: 'Englisch', flag: 'gb' },
  { code: 'fr', name: 'Französisch', flag: 'fr' },
  { code: 'es', name: 'Spanisch', flag: 'es' },
  { code: 'it', name: 'Italienisch', flag: 'it' },
  { code: 'nl', name: 'Niederländisch', flag: 'nl' },
  { code: 'pt', name: 'Portugiesisch', flag: 'pt' },
  { code: 'pl', name: 'Polnisch', flag: 'pl' },
  { code: 'cs', name: 'Tschechisch', flag: 'cz' },
  { code: 'sv', name: 'Schwedisch', flag: 'se' },
  { code: 'da', name: 'Dänisch', flag: 'dk' },
  { code: 'tr', name: 'Türkisch', flag: 'tr' },
  { code: 'uk', name: 'Ukrainisch', flag: 'ua' },
  { code: 'ru', name: 'Russisch', flag: 'ru' },
];

const globe = <Globe size={16} className="shrink-0 text-zinc-400" aria-hidden />;
const icon = (flag: string | null) => (flag ? <Flag code={flag} /> : globe);

const OPTIONS = LANGUAGES.map((l) => ({ value: l.code, label: l.name, hint: l.hint, icon: icon(l.flag) }));

export function LanguagePicker({ value, onChange }: { value: string; onChange: (code: string) => void }) {
  const known = LANGUAGES.some((l) => l.code === value);
  return (
    <ListBox
      label="Sprache"
      value={value}
      options={OPTIONS}
      onChange={onChange}
      hintTone="amber"
      className="min-w-[210px]"
      button={
        known ? undefined : (
          <>
            {globe}
            <span className="min-w-0 flex-1 truncate">{value}</span>
          </>
        )
      }
    />
  );
}
