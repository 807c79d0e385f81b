import { LoaderCircle, ShieldAlert } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import { appStore, useAppStore } from '../../../lib/appStore';
import * as api from '../../../lib/bridge/commands';
import { messageOf } from '../../../lib/bridge/ipc';
import { cn } from '../../../lib/cn';
import { isLocalAddress, ownServiceAddress, providerName, sendsInClear } from '../../../lib/providers';
import type { Anbieter, GeminiProbe, Settings, ToolStatus } from '../../../lib/types';
import { useFetchOnShow } from '../../../lib/useFetchOnShow';
import { useSettingsPatch } from '../../../lib/useSettingsPatch';
import { Card } from '../../components/Card';
import { CommitField } from '../../components/CommitField';
import { CommitSlider } from '../../components/CommitSlider';
import { Switch } from '../../components/Switch';
import { ChoiceList } from './ChoiceList';
import { KeyField } from '../../components/KeyField';
import { HintRow } from './HintRow';
import {
  formatTimeLimit,
  MODEL_KEYS,
  modelListHint,
  modelRows,
  providerRows,
  TEST_SENTENCE,
  timeLimitHint,
  type CardFacts,
} from './providerRules';
import { UsageLimitsBlock } from './UsageLimitsBlock';
import { words } from '../../../lib/platformWords';

type KeyName = keyof CardFacts['keys'];

const KEY_COMMANDS: Record<KeyName, { has: () => Promise<boolean>; set: (key: string) => Promise<null>; provider: Anbieter }> = {
  gemini: { has: api.hasGeminiKey, set: api.setGeminiKey, provider: 'gemini' },
  openrouter: { has: api.hasOpenrouterKey, set: api.setOpenrouterKey, provider: 'openrouter' },
  openai: { has: api.hasOpenaiKey, set: api.setOpenaiKey, provider: 'openai_compatible' },
};

const NO_KEYS = { gemini: false, openrouter: false, openai: false };

async function readKeys(): Promise<CardFacts['keys']> {
  const [gemini, openrouter, openai] = await Promise.all(
    (['gemini', 'openrouter', 'openai'] as const).map((k) => KEY_COMMANDS[k].has().catch(() => false)),
  );
  return { gemini, openrouter, openai };
}

const bannerError = (kind: string, failure: unknown) =>
  appStore.setError({ kind, message: messageOf(failure), hint: null, recoverable: true });

function fetchModels(provider: Anbieter, force: boolean) {
  appStore.loadAiModels(provider, { force }).catch((failure) => {
    if (force && provider === 'antigravity') bannerError('gemini', failure);
    else console.warn('Modell-Liste nicht abrufbar');
  });
}

export function ProviderCard({ postProcessingOn }: { postProcessingOn: boolean }) {
  const { settings, patch } = useSettingsPatch();
  const [keys, setKeys] = useState(NO_KEYS);
  // Read each time the card is shown; a tool installed meanwhile shows up on the next visit.
  const antigravity = useFetchOnShow<ToolStatus | null>(api.getAntigravityStatus, null);
  const codex = useFetchOnShow<ToolStatus | null>(api.getCodexStatus, null);

  const refreshKeys = useCallback(() => readKeys().then(setKeys), []);
  useEffect(() => void refreshKeys(), [refreshKeys]);

  const facts: CardFacts = {
    keys,
    antigravityInstalled: antigravity?.installed === true,
    codexInstalled: codex?.installed === true,
  };
  const provider = settings?.gemini.provider ?? 'gemini';
  const address = settings ? ownServiceAddress(settings) : null;

  useEffect(() => {
    const ready: Record<Anbieter, boolean> = {
      gemini: keys.gemini,
      antigravity: facts.antigravityInstalled,
      codex: facts.codexInstalled,
      openrouter: true,
      openai_compatible: address !== null,
    };
    if (settings && ready[provider]) fetchModels(provider, false);
    // Only the named inputs start a fetch, not every settings change.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [provider, keys.gemini, facts.antigravityInstalled, facts.codexInstalled, address]);

  if (!settings) return null;
  const writeGemini = (change: Partial<Settings['gemini']>) => patch((s) => ({ ...s, gemini: { ...s.gemini, ...change } }));

  const commitKey = async (name: KeyName, text: string) => {
    try {
      await KEY_COMMANDS[name].set(text);
    } catch (failure) {
      bannerError('config_invalid', failure);
      return;
    }
    await refreshKeys();
    if (text !== '') fetchModels(KEY_COMMANDS[name].provider, true);
  };

  return (
    <Card className="px-5 py-4">
      <h2 className="text-[15px] font-semibold">Anbieter</h2>
      <p className="mb-3 text-[12.5px] text-zinc-400">Mehrere Wege zum selben Zweck. Der gewählte wird darunter eingerichtet.</p>
      <ChoiceList
        label="Anbieter"
        expandText="Mehr Anbieter"
        rows={providerRows(settings, facts)}
        onChoose={(id) => id && id !== provider && void writeGemini({ provider: id as Anbieter })}
      />
      <div key={provider} className="animate-einblenden mt-2 divide-y divide-white/8">
        {provider === 'gemini' && (
          <HintRow title="API-Schlüssel" hint={`Aus dem Google AI Studio. Liegt im ${words.credentialStore}.`}>
            <KeyField label="Gemini-API-Schlüssel" stored={keys.gemini} example="AIza…" onCommit={(t) => void commitKey('gemini', t)} />
          </HintRow>
        )}
        {provider === 'openrouter' && (
          <HintRow
            title="API-Schlüssel"
            hint={`Aus deinem OpenRouter-Konto. Er beginnt mit sk-or-. Liegt im ${words.credentialStore}.`}
          >
            <KeyField
              label="OpenRouter-API-Schlüssel"
              stored={keys.openrouter}
              example="sk-or-…"
              onCommit={(t) => void commitKey('openrouter', t)}
            />
          </HintRow>
        )}
        {provider === 'openai_compatible' && (
          <>
            <HintRow
              title="Adresse"
              hint={
                isLocalAddress(address)
                  ? 'Der Dienst läuft auf diesem Rechner — der Text verlässt ihn nicht.'
                  : 'Die Basisadresse der Schnittstelle, ohne „/chat/completions“.'
              }
            >
              <AddressField settings={settings} onWrite={(openaiBaseUrl) => void writeGemini({ openaiBaseUrl })} />
            </HintRow>
            <HintRow title="Schlüssel" hint={`Nur, wenn der Dienst einen verlangt. Liegt im ${words.credentialStore}.`}>
              <KeyField
                label="Schlüssel des eigenen Dienstes"
                stored={keys.openai}
                example="keiner nötig"
                onCommit={(t) => void commitKey('openai', t)}
              />
            </HintRow>
          </>
        )}
        <ModelBlock provider={provider} settings={settings} hasKey={keys.gemini} address={address} onWrite={writeGemini} />
        <HintRow title="Zeitlimit" hint={timeLimitHint(settings)}>
          <CommitSlider
            label="Zeitlimit"
            min={500}
            max={10_000}
            step={250}
            value={settings.gemini.timeoutMs}
            format={formatTimeLimit}
            onCommit={(timeoutMs) => void writeGemini({ timeoutMs })}
          />
        </HintRow>
        {provider === 'antigravity' && facts.antigravityInstalled && (
          <HintRow
            title="Vorgeheizt halten"
            hint={
              settings.gemini.keepCliWarm
                ? 'Ein gestarteter Prozess wartet. Die Nachbearbeitung antwortet in ein bis zwei Sekunden und belegt dafür rund 126 MB.'
                : 'Startet die CLI bei jedem Diktat neu — das kostet 3,7 s. Eingeschaltet wartet ein Prozess bereit, für rund 126 MB Arbeitsspeicher.'
            }
          >
            <Switch
              label="Antigravity vorgeheizt halten"
              checked={settings.gemini.keepCliWarm}
              onChange={(keepCliWarm) => void writeGemini({ keepCliWarm })}
            />
          </HintRow>
        )}
        {provider === 'codex' && facts.codexInstalled && <UsageLimitsBlock />}
      </div>
      <TestRun provider={provider} />
      {!postProcessingOn && (
        <p className="mt-3 text-[12.5px] text-zinc-500">
          Die Nachbearbeitung ist aus — was du hier einrichtest, wirkt ab dem Einschalten.
        </p>
      )}
    </Card>
  );
}

function AddressField({ settings, onWrite }: { settings: Settings; onWrite: (address: string | null) => void }) {
  const stored = settings.gemini.openaiBaseUrl;
  const [draft, setDraft] = useState(stored ?? '');
  const address = draft.trim() === '' ? null : draft.trim();
  return (
    <div className="flex w-[300px] flex-col gap-1">
      <CommitField
        aria-label="Adresse des eigenen Dienstes"
        placeholder="http://localhost:1234/v1"
        autoComplete="off"
        className="w-full"
        value={stored ?? ''}
        onDraft={setDraft}
        onCommit={(text) => {
          const next = text.trim() === '' ? null : text.trim();
          if (next !== stored) onWrite(next);
        }}
      />
      <span className="text-[11.5px] text-zinc-500">
        Meist endet sie auf <code className="text-zinc-300">/v1</code>. Leeren entfernt den Dienst.
      </span>
      {sendsInClear(address) && (
        <span role="alert" className="flex gap-1.5 text-[11.5px] text-amber-300">
          <ShieldAlert size={13} className="mt-px shrink-0" aria-hidden />
          Unverschlüsselt: Über „http://“ geht der erkannte Text lesbar durchs Netz; den Schlüssel sendet Zarvo Dedev
          dorthin nicht mit. Nimm eine Adresse mit „https://“, sofern der Dienst nicht auf diesem Rechner läuft.
        </span>
      )}
    </div>
  );
}

function ModelBlock({
  provider,
  settings,
  hasKey,
  address,
  onWrite,
}: {
  provider: Anbieter;
  settings: Settings;
  hasKey: boolean;
  address: string | null;
  onWrite: (change: Partial<Settings['gemini']>) => void;
}) {
  const list = useAppStore((s) => s.aiModels[provider]);
  const blocked =
    list.loading || (provider === 'gemini' && !hasKey) || (provider === 'openai_compatible' && address === null);
  const choose = (id: string | null) => {
    if (provider === 'gemini') {
      if (id !== null && id !== settings.gemini.model) onWrite({ model: id });
      return;
    }
    if (id !== settings.gemini[MODEL_KEYS[provider]]) onWrite({ [MODEL_KEYS[provider]]: id });
  };
  return (
    <div className="py-3">
      <div className="mb-2 flex items-start justify-between gap-4">
        <div>
          <div className="text-[14px] font-medium">Modell</div>
          <div className="text-[12.5px] text-zinc-400">
            {modelListHint(provider, list, { hasKey, hasAddress: address !== null })}
          </div>
        </div>
        <button
          type="button"
          onClick={() => fetchModels(provider, true)}
          disabled={blocked}
          className="text-[12px] text-zinc-300 hover:text-white disabled:opacity-40"
        >
          {list.loading ? '…' : 'Abfragen'}
        </button>
      </div>
      <ChoiceList label="Modell" expandText="Mehr anzeigen" rows={modelRows(provider, settings, list)} onChoose={choose} />
    </div>
  );
}

function TestRun({ provider }: { provider: Anbieter }) {
  const [running, setRunning] = useState(false);
  const [result, setResult] = useState<GeminiProbe | null>(null);
  const start = async () => {
    setRunning(true);
    setResult(null);
    try {
      setResult(await api.testGemini(TEST_SENTENCE));
    } catch (failure) {
      bannerError('gemini', failure);
    } finally {
      setRunning(false);
    }
  };
  const name = providerName(provider);
  return (
    <div className="mt-2 border-t border-white/8 pt-3">
      <div className="flex items-center justify-between gap-4">
        <div className="min-w-0">
          <div className="text-[14px] font-medium" title="Schickt diesen Satz durch dieselbe Kette wie ein echtes Diktat">
            Probelauf
          </div>
          <div className={cn('mt-1 rounded-[8px] bg-black/25 px-2.5 py-1.5 text-[12.5px] text-zinc-400', running && 'animate-schimmer')}>
            {TEST_SENTENCE}
          </div>
        </div>
        <button
          type="button"
          onClick={() => void start()}
          disabled={running}
          className="inline-flex h-7 shrink-0 items-center gap-1.5 rounded-[7px] border border-white/15 px-2.5 text-[12px] font-medium hover:bg-white/8 disabled:opacity-50"
        >
          {running && <LoaderCircle size={13} className="animate-spin" aria-hidden />}
          Testen
        </button>
      </div>
      {result && (
        <div className="mt-2">
          <div
            className={cn(
              'rounded-[8px] px-2.5 py-1.5 text-[13px]',
              result.improved ? 'bg-emerald-400/10 text-emerald-100' : 'bg-black/25 text-zinc-200',
            )}
          >
            {result.text}
          </div>
          <div className="mt-1 text-[12px] text-zinc-400">
            {result.improved
              ? `Von ${name} überarbeitet.`
              : result.reason
                ? `Nicht überarbeitet — ${result.outcome}: ${result.reason}. Der Rohtext gilt.`
                : `Nicht überarbeitet — ${result.outcome}. Der Rohtext gilt.`}
          </div>
        </div>
      )}
    </div>
  );
}
