import { Plus, Trash2, TriangleAlert } from 'lucide-react';
import { useEffect, useState } from 'react';
import { isTextSent } from '../../../lib/providers';
import type { Settings, Snippet } from '../../../lib/types';

function SnippetRow({
  snippet,
  onReplace,
  onDelete,
}: {
  snippet: Snippet;
  onReplace: (next: Snippet) => void;
  onDelete: () => void;
}) {
  const [keyword, setKeyword] = useState(snippet.keyword);
  const [text, setText] = useState(snippet.text);
  useEffect(() => {
    setKeyword(snippet.keyword);
    setText(snippet.text);
  }, [snippet.keyword, snippet.text]);

  const commit = () => {
    const next = { keyword: keyword.trim(), text: text.trim() };
    if (next.keyword === '' || next.text === '') {
      setKeyword(snippet.keyword);
      setText(snippet.text);
      return;
    }
    if (next.keyword !== snippet.keyword || next.text !== snippet.text) onReplace(next);
  };
  return (
    <div className="flex items-start gap-2">
      <input
        aria-label={`Stichwort „${snippet.keyword}“`}
        spellCheck={false}
        value={keyword}
        onChange={(e) => setKeyword(e.target.value)}
        onBlur={commit}
        onKeyDown={(e) => {
          if (e.key === 'Enter') e.currentTarget.blur();
          if (e.key === 'Escape') setKeyword(snippet.keyword);
        }}
        className="w-[180px] rounded-[8px] border border-white/12 bg-black/25 px-2.5 py-1.5 text-[13px] outline-none focus:border-white/30"
      />
      <textarea
        aria-label={`Text zu „${snippet.keyword}“`}
        rows={2}
        value={text}
        onChange={(e) => setText(e.target.value)}
        onBlur={commit}
        onKeyDown={(e) => e.key === 'Escape' && setText(snippet.text)}
        className="min-w-0 flex-1 resize-y rounded-[8px] border border-white/12 bg-black/25 px-2.5 py-1.5 text-[13px] outline-none focus:border-white/30"
      />
      <button
        type="button"
        aria-label={`Baustein „${snippet.keyword}“ löschen`}
        onClick={onDelete}
        className="mt-1 rounded-md p-1.5 text-zinc-400 hover:bg-rose-400/10 hover:text-rose-300"
      >
        <Trash2 size={14} aria-hidden />
      </button>
    </div>
  );
}

export function SnippetEditor({ settings, onWrite }: { settings: Settings; onWrite: (snippets: Snippet[]) => void }) {
  const snippets = settings.integrations.snippets;
  const [keyword, setKeyword] = useState('');
  const [text, setText] = useState('');
  const canAdd = keyword.trim() !== '' && text.trim() !== '';
  const add = () => {
    if (!canAdd) return;
    onWrite([...snippets, { keyword: keyword.trim(), text: text.trim() }]);
    setKeyword('');
    setText('');
  };

  return (
    <div className="flex flex-col gap-3">
      {!settings.integrations.enabled.includes('snippets') && (
        <div className="flex gap-2 rounded-[10px] border border-amber-400/25 bg-amber-400/8 px-3 py-2.5 text-[12.5px] text-amber-200">
          <TriangleAlert size={15} className="mt-px shrink-0" aria-hidden />
          <div>
            <div className="font-medium">Die Integration ist ausgeschaltet.</div>
            Was du hier anlegst, bleibt gespeichert, wird aber nicht eingesetzt. Der Schalter oben rechts schaltet die
            Ersetzung ein.
          </div>
        </div>
      )}
      {snippets.length === 0 ? (
        <p className="text-[12.5px] text-zinc-400">Noch keine Bausteine angelegt.</p>
      ) : (
        snippets.map((snippet, index) => (
          <SnippetRow
            key={index}
            snippet={snippet}
            onReplace={(next) => onWrite(snippets.map((s, i) => (i === index ? next : s)))}
            onDelete={() => onWrite(snippets.filter((_, i) => i !== index))}
          />
        ))
      )}
      <div className="flex items-start gap-2 rounded-[10px] border border-dashed border-white/15 p-2">
        <input
          aria-label="Neues Stichwort"
          placeholder="Stichwort, etwa: meine E-Mail-Adresse"
          spellCheck={false}
          value={keyword}
          onChange={(e) => setKeyword(e.target.value)}
          onKeyDown={(e) => e.key === 'Enter' && add()}
          className="w-[180px] rounded-[8px] border border-white/12 bg-black/25 px-2.5 py-1.5 text-[13px] outline-none placeholder:text-zinc-600 focus:border-white/30"
        />
        <textarea
          aria-label="Neuer Text"
          placeholder="Was dafür eingefügt wird, etwa: alex@beispiel.de"
          rows={2}
          value={text}
          onChange={(e) => setText(e.target.value)}
          className="min-w-0 flex-1 resize-y rounded-[8px] border border-white/12 bg-black/25 px-2.5 py-1.5 text-[13px] outline-none placeholder:text-zinc-600 focus:border-white/30"
        />
        <button
          type="button"
          disabled={!canAdd}
          onClick={add}
          className="inline-flex h-8 items-center gap-1 rounded-[7px] border border-white/15 px-2.5 text-[12px] hover:bg-white/8 disabled:opacity-40"
        >
          <Plus size={13} aria-hidden />
          Hinzufügen
        </button>
      </div>
      {isTextSent(settings) && (
        <p className="text-[12px] text-zinc-500">
          Eingesetzt wird erst <em>nach</em> der KI-Nachbearbeitung: Was ein Baustein einfügt, geht nicht an das Modell —
          dort steht nur das Stichwort.
        </p>
      )}
    </div>
  );
}
