import { useState, type ReactNode } from 'react';
import { words } from '../../../lib/platformWords';
import { useSettingsPatch } from '../../../lib/useSettingsPatch';
import type { Settings } from '../../../lib/types';
import { Card } from '../../components/Card';
import { CollapsibleExplanation } from '../../components/CollapsibleExplanation';
import { CommitArea, CommitField } from '../../components/CommitField';
import { KeyCombo } from '../../components/KeyCombo';
import { Switch } from '../../components/Switch';
import { HintRow } from './HintRow';

const DEFAULT_COMMAND_WORD = 'Zarvo';

/** A comma-separated list: parts trimmed, empty parts dropped. */
export const splitList = (text: string) =>
  text
    .split(',')
    .map((part) => part.trim())
    .filter(Boolean);

const joinList = (list: string[]) => list.join(', ');

const Row = (props: Parameters<typeof HintRow>[0]) => <HintRow controlClassName="w-[260px]" {...props} />;

const Line = ({ children }: { children: ReactNode }) => <span className="text-[11.5px] text-zinc-500">{children}</span>;

export function CommandsCard({ settings }: { settings: Settings }) {
  const { patch } = useSettingsPatch();
  const g = settings.gemini;
  const writeGemini = (change: Partial<Settings['gemini']>) => patch((s) => ({ ...s, gemini: { ...s.gemini, ...change } }));

  const storedWord = g.commandWord ?? DEFAULT_COMMAND_WORD;
  const [wordDraft, setWordDraft] = useState(storedWord);
  const [targetsDraft, setTargetsDraft] = useState(joinList(g.auftragZiele));
  const word = storedWord.trim();
  const prompt = settings.hotkey.prompt?.trim();

  return (
    <Card className="px-5 py-4">
      <h2 className="text-[15px] font-semibold">Befehle und eigene Anweisung</h2>
      <p className="text-[12.5px] text-zinc-400">Was die Nachbearbeitung ausser Korrigieren noch tun darf.</p>
      <div className="mt-2 divide-y divide-white/8">
        <Row
          title="Diktate nachbearbeiten"
          hint={
            g.diktatNachbearbeiten
              ? 'Jedes Diktat wird vor dem Einfügen nachbearbeitet'
              : 'Diktate werden roh eingefügt. Nachbearbeitet wird nur, was du markierst und mit der Bearbeiten-Taste anstösst'
          }
        >
          <Switch
            label="Diktate nachbearbeiten"
            checked={g.diktatNachbearbeiten}
            onChange={(on) => void writeGemini({ diktatNachbearbeiten: on })}
          />
        </Row>
        <Row title="Befehlswort" hint="Damit sprichst du sie an: „Zarvo, übersetze das auf Englisch“">
          <CommitField
            aria-label="Befehlswort"
            placeholder="aus"
            className="w-full"
            value={storedWord}
            onDraft={setWordDraft}
            onCommit={(text) => {
              const trimmed = text.trim();
              if (trimmed !== g.commandWord) void writeGemini({ commandWord: trimmed });
            }}
          />
          <Line>{wordDraft.trim() === '' ? 'Aus — jedes Diktat bleibt reiner Text' : 'Leer lassen schaltet Befehle ab'}</Line>
        </Row>
        <Row title="Ersatzschreibweisen" hint="Was die Erkennung stattdessen schreibt, durch Komma getrennt">
          <CommitField
            aria-label="Ersatzschreibweisen"
            placeholder="durch Komma getrennt"
            className="w-full"
            disabled={word === ''}
            value={joinList(g.commandWordAliases)}
            onCommit={(text) => {
              const parts = splitList(text);
              if (joinList(parts) !== joinList(g.commandWordAliases)) void writeGemini({ commandWordAliases: parts });
            }}
          />
          <Line>
            {word === ''
              ? 'Ohne Befehlswort ohne Wirkung'
              : word.toLowerCase() === 'zarvo'
                ? 'Bekannte Verhörer gelten schon mit'
                : 'Gilt zusätzlich zum Befehlswort'}
          </Line>
        </Row>
        <Row
          title="Auftragsziele"
          hint="Programme, in denen ein Diktat ohne Sondertaste als Auftrag gilt — Dateinamen, durch Komma getrennt"
        >
          <CommitField
            aria-label="Auftragsziele"
            placeholder={words.promptTargetsExample}
            className="w-full"
            value={joinList(g.auftragZiele)}
            onDraft={setTargetsDraft}
            onCommit={(text) => {
              const parts = splitList(text);
              if (joinList(parts) !== joinList(g.auftragZiele)) void writeGemini({ auftragZiele: parts });
            }}
          />
          <Line>
            {splitList(targetsDraft).length === 0
              ? 'Leer — jedes Diktat wird als Text korrigiert'
              : 'Dort zeigt die Leiste „Auftrag …“'}
          </Line>
        </Row>
        <Row title="Zusätzliche Anweisung" hint="Wird an die Grundanweisung angehängt, ersetzt sie nicht">
          <CommitArea
            aria-label="Zusätzliche Anweisung"
            placeholder="z. B. Schreibe Zahlen bis zwölf aus."
            rows={2}
            className="w-full"
            value={g.customPrompt ?? ''}
            onCommit={(text) => {
              const next = text.trim() === '' ? null : text.trim();
              if (next !== g.customPrompt) void writeGemini({ customPrompt: next });
            }}
          />
        </Row>
      </div>
      <div className="mt-3">
        <CollapsibleExplanation title="Was Befehle können — und was nicht">
          <p>
            Steht das Befehlswort am Anfang oder am Ende, gilt der Rest als Anweisung auf den übrigen Text: übersetzen,
            Ton ändern, kürzen, in Stichpunkte gliedern. Ohne das Wort bleibt jedes Diktat reiner Text, auch wenn es eine
            Anweisung enthält.
          </p>
          <p>
            Mehr geht nicht: keine Fragen beantwortet, kein Programmcode, keine Dateien. Verlangt die Anweisung so etwas,
            bekommst du deinen Text nur gesäubert zurück.
          </p>
          <p>
            Ein erfundenes Wort kennt die Spracherkennung nicht und schreibt stattdessen, was akustisch am nächsten liegt
            — aus „Zarvo“ wird dann „Sah wo“, und der Befehl geht als gewöhnlicher Text durch. Deshalb gehört das
            Befehlswort wie das Vokabular zum Anfangskontext der Erkennung; eine Form, die trotzdem falsch ankommt, lässt
            sich oben eintragen.
          </p>
          <p>
            Ein <strong>Auftrag</strong> ist die Nachricht, die du einem Assistenten geschrieben hättest: vollständig, in
            deiner Stimme, nach Themen geordnet — ohne Gerüst und ohne erfundene Anforderungen. In den Programmen oben
            gilt jedes Diktat als Auftrag; überall sonst hältst du dafür{' '}
            {prompt ? <KeyCombo combo={prompt} klein /> : 'die Prompt-Taste aus den Einstellungen'} statt der Diktattaste.
          </p>
          <p>
            Falsche Taste erwischt? Auf dem Dashboard lässt sich das letzte Diktat vom Rohtext aus neu bearbeiten — als
            Auftrag, als Text oder mit einer Anweisung.
          </p>
        </CollapsibleExplanation>
      </div>
    </Card>
  );
}
