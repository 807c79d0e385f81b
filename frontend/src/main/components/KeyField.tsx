import { useState, type KeyboardEvent } from 'react';

/** A secret field: never shows a stored value, only whether there is one. */
export function KeyField({
  label,
  removeLabel,
  stored,
  example,
  disabled,
  onCommit,
}: {
  label: string;
  /** The remove button's name, when it is not "{label} entfernen". */
  removeLabel?: string;
  stored: boolean;
  example: string;
  disabled?: boolean;
  onCommit: (text: string) => void;
}) {
  const [text, setText] = useState('');
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') event.currentTarget.blur();
    if (event.key === 'Escape') setText('');
  };
  const onBlur = () => {
    const trimmed = text.trim();
    if (trimmed === '') return;
    setText('');
    onCommit(trimmed);
  };
  return (
    <div className="flex items-center gap-2">
      {stored && (
        <button
          type="button"
          aria-label={removeLabel ?? `${label} entfernen`}
          onClick={() => onCommit('')}
          disabled={disabled}
          className="text-[11.5px] text-rose-300 hover:text-rose-200"
        >
          entfernen
        </button>
      )}
      <input
        type="password"
        aria-label={label}
        autoComplete="off"
        spellCheck={false}
        disabled={disabled}
        placeholder={stored ? 'ersetzen …' : example}
        value={text}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={onKeyDown}
        onBlur={onBlur}
        className="w-[220px] rounded-[8px] border border-white/12 bg-black/25 px-2.5 py-1.5 text-center text-[13px] text-zinc-100 outline-none placeholder:text-zinc-600 focus:border-white/30"
      />
    </div>
  );
}
