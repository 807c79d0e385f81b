import { ChevronRight, Link, LoaderCircle, Unlink } from 'lucide-react';
import { useEffect, useRef, useState, type ReactNode } from 'react';
import * as api from '../../../lib/bridge/commands';
import { cn } from '../../../lib/cn';
import { showFailure } from '../../../lib/showFailure';
import type { DiscordStatus, Settings } from '../../../lib/types';
import { CommitField } from '../../components/CommitField';
import { CommitSlider } from '../../components/CommitSlider';
import { SegmentedChoice } from '../../components/SegmentedChoice';
import { SettingsGroup, SettingsRow } from '../../components/Settings';
import { Switch } from '../../components/Switch';
import { KeyField } from '../../components/KeyField';
import { words } from '../../../lib/platformWords';

type Busy = 'test' | 'secret' | 'link' | 'unlink' | null;
type Discord = Settings['discord'];

const MESSAGE_MS = 8000;
const PORTAL = 'https://discord.com/developers/applications';

const Mark = ({ children }: { children: ReactNode }) => <span className="font-medium text-zinc-100">{children}</span>;

function CollapsibleSteps({ title, children }: { title: string; children: ReactNode }) {
  const [open, setOpen] = useState(false);
  return (
    <div className="rounded-[10px] border border-white/10">
      <button
        type="button"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
        className="flex w-full items-center gap-1.5 px-3 py-2 text-left text-[12.5px] font-medium text-zinc-300"
      >
        <ChevronRight size={13} aria-hidden className={cn('transition-transform', open && 'rotate-90')} />
        {title}
      </button>
      {open && <div className="animate-einblenden space-y-2 px-3 pb-3 text-[12.5px] text-zinc-400">{children}</div>}
    </div>
  );
}

/** A text setting: the trimmed text, or null when empty, is written when it differs. */
function DiscordText({
  value,
  label,
  placeholder,
  wide,
  onWrite,
}: {
  value: string | null;
  label: string;
  placeholder: string;
  wide?: boolean;
  onWrite: (value: string | null) => void;
}) {
  return (
    <CommitField
      aria-label={label}
      placeholder={placeholder}
      className={cn('text-center', wide ? 'w-[220px]' : 'w-[140px]')}
      value={value ?? ''}
      onCommit={(text) => {
        const next = text.trim() === '' ? null : text.trim();
        if (next !== value) onWrite(next);
      }}
    />
  );
}

export function DiscordSetup({
  settings,
  status,
  secretStored,
  refresh,
  write,
}: {
  settings: Settings;
  status: DiscordStatus | null;
  secretStored: boolean;
  refresh: () => void;
  write: (change: Partial<Discord>, then?: () => void) => void;
}) {
  const d = settings.discord;
  const [busy, setBusy] = useState<Busy>(null);
  const [message, setMessage] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const run = async (key: Exclude<Busy, null>, action: () => Promise<string | void>) => {
    setBusy(key);
    try {
      const text = await action();
      if (text) {
        clearTimeout(timer.current);
        setMessage(text);
        timer.current = setTimeout(() => setMessage(null), MESSAGE_MS);
      }
    } catch (failure) {
      showFailure(failure, { recoverable: true });
    } finally {
      setBusy(null);
      refresh();
    }
  };
  const writeAndRefresh = (change: Partial<Discord>) => write(change, refresh);
  const result = message && <span className="text-[12px] text-emerald-400">{message}</span>;
  const spinner = (key: Busy) => busy === key && <LoaderCircle size={12} className="animate-spin" aria-hidden />;
  const button = (label: ReactNode, key: Exclude<Busy, null>, disabled: boolean, onClick: () => void, danger = false) => (
    <button
      type="button"
      disabled={disabled || busy === key}
      onClick={onClick}
      className={cn(
        'inline-flex h-7 items-center gap-1.5 rounded-[7px] border px-2.5 text-[12px] font-medium disabled:opacity-40',
        danger ? 'border-rose-400/30 text-rose-300 hover:bg-rose-400/10' : 'border-white/15 hover:bg-white/8',
      )}
    >
      {spinner(key)}
      {label}
    </button>
  );

  const linked = status?.rpcLinked ?? false;
  const ready = !!d.rpcApplicationId && secretStored;

  return (
    <div className="flex flex-col gap-3">
      <SettingsGroup>
        <SettingsRow title="Während des Diktats stummschalten" description="Beginnt mit der Aufnahme und endet mit ihr">
          <Switch
            label="Während des Diktats stummschalten"
            checked={d.muteWhileDictating}
            onChange={(muteWhileDictating) => writeAndRefresh({ muteWhileDictating })}
          />
        </SettingsRow>
        <SettingsRow
          title="Weg"
          description={
            d.muteVia === 'rpc'
              ? 'Discords eigene Schnittstelle. Fragt vorher nach und lässt eine selbst gesetzte Stummschaltung unangetastet'
              : 'Sendet eine Taste, die in Discord als Kürzel hinterlegt ist'
          }
        >
          <SegmentedChoice
            label="Weg"
            value={d.muteVia}
            options={[
              { value: 'hotkey', label: 'Tastenkürzel' },
              { value: 'rpc', label: 'Discord-Schnittstelle' },
            ]}
            onChange={(muteVia) => writeAndRefresh({ muteVia })}
          />
        </SettingsRow>
        <SettingsRow
          title="Nachlauf beim Lautstellen"
          dimmed={!d.muteWhileDictating}
          description={
            d.unmuteDelayMs === 0
              ? 'Discord wird sofort beim Loslassen lautgestellt — das Satzende landet im Kanal'
              : 'So lange bleibt Discord nach dem Loslassen noch stumm, damit das Satzende nicht im Kanal landet'
          }
        >
          <CommitSlider
            label="Nachlauf beim Lautstellen"
            min={0}
            max={2000}
            step={100}
            value={d.unmuteDelayMs}
            disabled={!d.muteWhileDictating}
            format={(ms) => (ms === 0 ? 'aus' : `${(ms / 1000).toFixed(1)} s`)}
            onCommit={(unmuteDelayMs) => write({ unmuteDelayMs })}
          />
        </SettingsRow>
      </SettingsGroup>

      {d.muteVia === 'rpc' ? (
        <SettingsGroup>
          <SettingsRow title="Anwendungskennung" description="Application ID aus Discords Entwicklerportal">
            <DiscordText
              wide
              label="Discord-Anwendungskennung"
              placeholder="18 Ziffern"
              value={d.rpcApplicationId}
              onWrite={(rpcApplicationId) => writeAndRefresh({ rpcApplicationId })}
            />
          </SettingsRow>
          <SettingsRow
            title="Client-Schlüssel"
            description={
              secretStored ? `Hinterlegt im ${words.credentialStore}` : 'Discord verlangt ihn, um den Freigabecode einzutauschen'
            }
          >
            {secretStored && (
              <span aria-label="Schlüssel hinterlegt" className="text-[12px] text-emerald-400">
                hinterlegt
              </span>
            )}
            <KeyField
              label="Discord-Client-Schlüssel"
              removeLabel="Client-Schlüssel entfernen"
              stored={secretStored}
              example="einfügen …"
              disabled={busy === 'secret'}
              onCommit={(secret) =>
                void run('secret', async () => {
                  await api.setDiscordClientSecret(secret);
                  return secret === '' ? 'Schlüssel entfernt' : 'Schlüssel abgelegt';
                })
              }
            />
          </SettingsRow>
          <SettingsRow
            title="Freigabe in Discord"
            dimmed={!ready && !linked}
            description={linked ? 'Erteilt. Discord fragt nicht erneut' : 'Discord fragt einmalig um Erlaubnis'}
          >
            {status?.rpcConnected && <span className="text-[12px] text-emerald-400">verbunden</span>}
            {linked
              ? button(<><Unlink size={12} aria-hidden />Trennen</>, 'unlink', false, () => void run('unlink', () => api.unlinkDiscord().then(() => {})), true)
              : button(<><Link size={12} aria-hidden />Freigeben</>, 'link', !ready, () => void run('link', () => api.linkDiscord().then(() => {})))}
          </SettingsRow>
          <SettingsRow title="Probe senden" dimmed={!linked} description="Schaltet kurz stumm und liest den Zustand zurück">
            {result}
            {button('Testen', 'test', !linked, () =>
              void run('test', async () => {
                const muted = await api.setDiscordMute(true);
                await api.setDiscordMute(false);
                return muted
                  ? 'Discord bestätigt: stummgeschaltet und wieder aufgehoben'
                  : 'Discord meldet, es sei nicht stumm geworden';
              }),
            )}
          </SettingsRow>
        </SettingsGroup>
      ) : (
        <SettingsGroup>
          <SettingsRow title="Tastenkombination" description="Genau die, die in Discord hinterlegt ist">
            <DiscordText
              label="Discord-Tastenkombination"
              placeholder="z. B. F13"
              value={d.muteHotkey}
              onWrite={(muteHotkey) => writeAndRefresh({ muteHotkey })}
            />
          </SettingsRow>
          <SettingsRow
            title="Art der Belegung"
            description={
              d.muteMode === 'push_to_mute' ? 'Die Taste bleibt für die Dauer der Aufnahme gedrückt' : 'Ein Anschlag am Anfang, einer am Ende'
            }
          >
            <SegmentedChoice
              label="Art der Belegung"
              value={d.muteMode}
              options={[
                { value: 'push_to_mute', label: 'Push to Mute' },
                { value: 'toggle_mute', label: 'Umschalten' },
              ]}
              onChange={(muteMode) => write({ muteMode })}
            />
          </SettingsRow>
          <SettingsRow title="Probe senden" dimmed={!d.muteHotkey} description="Discords Mikrofonsymbol muss dabei umspringen">
            {result}
            {button('Testen', 'test', !d.muteHotkey, () =>
              void run('test', async () => `${await api.testDiscordHotkey()} gesendet`),
            )}
          </SettingsRow>
        </SettingsGroup>
      )}

      {d.muteVia === 'rpc' ? (
        <CollapsibleSteps title="In Discords Entwicklerportal einzurichten">
          <ol className="list-decimal space-y-1 pl-5">
            <li>
              Unter <Mark>{PORTAL}</Mark> eine neue Anwendung anlegen.
            </li>
            <li>
              Die <Mark>Application ID</Mark> von „General Information“ hier oben eintragen.
            </li>
            <li>
              Unter <Mark>OAuth2</Mark> den Client-Schlüssel erzeugen und hier eintragen — und dort{' '}
              <Mark>http://localhost</Mark> als Redirect hinterlegen.
            </li>
            <li>
              Unter <Mark>App Testers</Mark> dein eigenes Discord-Konto eintragen. Ohne diesen Schritt lehnt Discord jeden
              Zugriff ab.
            </li>
            <li>Hier auf „Freigeben“ klicken und in Discord bestätigen.</li>
          </ol>
          <p className="text-amber-300/90">
            Schritt 4 ist keine Formalität. Discord beschränkt den RPC-Zugriff nicht freigegebener Anwendungen auf die 50
            Konten ihrer Testerliste, und der nötige Bereich <code>rpc.voice.write</code> ist laut Discord „only available
            to approved partners“. Für dich auf diesem Rechner funktioniert es, weil dir die Anwendung gehört. Weitergeben
            lässt sich diese Einrichtung nicht.
          </p>
          <p>
            Der Client-Schlüssel liegt im {words.credentialStore}, an dein Benutzerkonto gebunden. Er steht in keiner
            Konfigurationsdatei, und es gibt keinen Weg, über den ihn diese Oberfläche zurücklesen könnte.
          </p>
        </CollapsibleSteps>
      ) : (
        <CollapsibleSteps title="In Discord einzurichten">
          <ol className="list-decimal space-y-1 pl-5">
            <li>
              Benutzereinstellungen öffnen und zu <Mark>Tastenkombinationen</Mark> gehen.
            </li>
            <li>
              Eine Kombination für <Mark>{d.muteMode === 'push_to_mute' ? 'Push to Mute' : 'Stummschalten umschalten'}</Mark>{' '}
              anlegen und dieselbe Taste eintragen wie hier oben.
            </li>
            <li>Discord im Hintergrund laufen lassen — die Kombination wirkt systemweit.</li>
          </ol>
          <p>
            {d.muteMode === 'push_to_mute'
              ? 'Push to Mute ist die empfohlene Art: Discord liest dabei nur, ob die Taste unten ist. Es gibt keinen Zustand, der aus dem Tritt geraten könnte.'
              : 'Beim Umschalten führt Discord einen eigenen Zustand mit. Wer zwischendurch von Hand stummschaltet, dreht die Bedeutung um: Das nächste Diktat schaltet dann an statt aus. Push to Mute kennt dieses Problem nicht.'}
          </p>
          <p>
            Am besten eignet sich eine Taste <Mark>ohne</Mark> Strg, Alt oder Umschalt — F13 bis F24 etwa, die es auf
            üblichen Tastaturen nicht gibt. Beim Beginn eines Diktats hältst du bereits die Diktattaste; eine zusätzliche
            Umschalttaste käme in Discord dann zusammen mit dieser an.
          </p>
        </CollapsibleSteps>
      )}

      {!d.enabled && (
        <p className="text-[12.5px] text-zinc-400">
          Die Anbindung ist ausgeschaltet. Eingetragen werden kann trotzdem alles — sie greift erst, wenn du den Schalter
          oben umlegst.
        </p>
      )}
      <p className="text-[11.5px] text-zinc-500">
        Zarvo Dedev liest keine Discord-Dateien, klinkt sich in keinen fremden Prozess ein und verändert nichts an der
        Installation. Es sendet dafür entweder einen Tastendruck an das System oder spricht mit Discords Schnittstelle;
        ein laufendes Discord erkennt es an seinem Verbindungspunkt für den Programmzugriff.
      </p>
    </div>
  );
}
