import { Cloud, HardDrive, ShieldCheck } from 'lucide-react';
import { useEffect, useState, type ReactNode } from 'react';
import { useAppStore } from '../../../lib/appStore';
import { getAppInfo, getTelemetryInfo, hasGeminiKey, resetUsageStats } from '../../../lib/bridge/commands';
import { isTextSent } from '../../../lib/providers';
import { switchTelemetry } from '../../../lib/telemetrySwitch';
import type { Settings, TelemetryInfo } from '../../../lib/types';
import { useSettingsPatch } from '../../../lib/useSettingsPatch';
import { ActionButton } from '../../components/Buttons';
import { CollapsibleExplanation } from '../../components/CollapsibleExplanation';
import { LabelValueRow } from '../../components/LabelValueRow';
import { SettingsGroup, SettingsRow } from '../../components/Settings';
import { Switch } from '../../components/Switch';
import { dataServiceHost, textRecipient, textRoute } from './privacyRules';
import { words } from '../../../lib/platformWords';

const dim = (text: string) => <span className="text-zinc-500">{text}</span>;

function Notice({ tone, icon, title, children }: { tone: 'green' | 'amber' | 'plain'; icon: ReactNode; title: string; children: ReactNode }) {
  const tones = {
    green: 'border-emerald-400/25 bg-emerald-400/6',
    amber: 'border-amber-400/30 bg-amber-400/6',
    plain: 'karte',
  };
  return (
    <div className={`flex items-start gap-3 rounded-[16px] border px-4 py-3.5 ${tones[tone]}`}>
      <span className="mt-0.5 shrink-0">{icon}</span>
      <div className="min-w-0 text-[13px] text-zinc-300">
        <div className="font-medium text-zinc-100">{title}</div>
        <div className="mt-0.5 space-y-1">{children}</div>
      </div>
    </div>
  );
}

function TextNotice({ settings }: { settings: Settings }) {
  const sent = isTextSent(settings);
  const recipient = textRecipient(settings);
  const route = textRoute(settings.gemini.provider);
  const eachDictation = settings.gemini.diktatNachbearbeiten;
  if (!sent)
    return (
      <Notice tone="plain" icon={<HardDrive size={17} className="text-zinc-400" aria-hidden />} title="Zurzeit verlässt gar nichts dein Gerät.">
        <p>Die KI-Nachbearbeitung ist aus. Damit läuft alles ohne Netz: Erkennung, Einfügen, Zählwerte.</p>
      </Notice>
    );
  return (
    <Notice tone="amber" icon={<Cloud size={17} className="text-amber-400" aria-hidden />} title={`Der erkannte Text geht an ${recipient}.`}>
      <p>
        {eachDictation
          ? `Die KI-Nachbearbeitung ist an und läuft über ${route}. Jedes Diktat wird als Text an ${recipient} übertragen, bevor es eingefügt wird.`
          : `Die KI-Nachbearbeitung ist an und läuft über ${route}. Diktate werden roh eingefügt und nicht übertragen — übertragen wird nur, was du mit der Bearbeiten-Taste anstösst.`}
      </p>
      <p>
        {eachDictation
          ? 'Dasselbe gilt für die Bearbeiten-Taste: Was du markierst und bearbeiten lässt, geht ebenso dorthin — auch Text, den nicht du geschrieben hast.'
          : 'Das kann auch Text sein, den nicht du geschrieben hast.'}
      </p>
    </Notice>
  );
}

/** The three records the tab reads when it is shown; each failure gives null. */
function usePrivacyRecords() {
  const [logDir, setLogDir] = useState<string | null>(null);
  const [geminiKey, setGeminiKey] = useState<boolean | null>(null);
  const [telemetry, setTelemetry] = useState<TelemetryInfo | null>(null);
  const readTelemetry = () => getTelemetryInfo().then(setTelemetry, () => setTelemetry(null));
  useEffect(() => {
    getAppInfo().then((info) => setLogDir(info.logDir), () => setLogDir(null));
    hasGeminiKey().then(setGeminiKey, () => setGeminiKey(null));
    void readTelemetry();
  }, []);
  return { logDir, geminiKey, telemetry, readTelemetry };
}

export function PrivacyTab() {
  const settings = useAppStore((s) => s.settings);
  const { patch } = useSettingsPatch();
  const { logDir, geminiKey, telemetry, readTelemetry } = usePrivacyRecords();
  const [switching, setSwitching] = useState(false);
  const [deleteError, setDeleteError] = useState<string | null>(null);
  const [resetting, setResetting] = useState(false);
  const [resetDone, setResetDone] = useState(false);
  if (!settings) return null;

  const privacy = settings.privacy;
  const setPrivacy = (change: Partial<Settings['privacy']>) => void patch((s) => ({ ...s, privacy: { ...s.privacy, ...change } }));
  const share = privacy.shareUsageData;

  const toggleTelemetry = async (on: boolean) => {
    setSwitching(true);
    setDeleteError(null);
    const failed = await switchTelemetry(on, (shareUsageData) =>
      patch((s) => ({ ...s, privacy: { ...s.privacy, shareUsageData } })),
    );
    setDeleteError(failed);
    await readTelemetry();
    setSwitching(false);
  };

  const resetCounters = async () => {
    setResetting(true);
    try {
      await resetUsageStats();
      setResetDone(true);
    } catch {
      // The description stays as it was.
    } finally {
      setResetting(false);
    }
  };

  return (
    <div className="flex flex-col gap-5">
      <Notice tone="green" icon={<ShieldCheck size={17} className="text-emerald-400" aria-hidden />} title="Deine Aufnahme verlässt das Gerät nie.">
        <p>
          Die Spracherkennung läuft mit einem Modell auf deinem Rechner. Es gibt keinen Weg, auf dem Audio hinausginge —
          auch nicht mit eingeschalteter Nachbearbeitung, auch nicht zur Fehlersuche.
        </p>
      </Notice>
      <TextNotice settings={settings} />

      <SettingsGroup>
        <SettingsRow
          title="Zuletzt Gesagtes im Dashboard zeigen"
          description="Der Text steht nur im Arbeitsspeicher, bis das nächste Diktat ihn ersetzt — auf dem Bildschirm steht er trotzdem"
        >
          <Switch label="Zuletzt Gesagtes im Dashboard zeigen" checked={privacy.showLastTranscript} onChange={(on) => setPrivacy({ showLastTranscript: on })} />
        </SettingsRow>
        <SettingsRow
          title="Häufige Wörter zählen"
          description="Zählt einzelne Wörter — keine Sätze, keine Reihenfolge. Die Liste liegt in einer eigenen Datei auf diesem Rechner, steht auf dem Dashboard und wird beim Ausschalten gelöscht. Bei beruflichem Diktat ist das eine Liste deiner Kunden"
        >
          <Switch label="Häufige Wörter zählen" checked={privacy.countWordFrequency} onChange={(on) => setPrivacy({ countWordFrequency: on })} />
        </SettingsRow>
        <SettingsRow
          title="Zielprogramme zählen"
          description="Zählt, in welche Programme du diktierst — nur den Dateinamen, nie den Fenstertitel. Die Liste liegt in einer eigenen Datei auf diesem Rechner, steht auf dem Dashboard und wird beim Ausschalten gelöscht. Gesendet wird sie nie"
        >
          <Switch label="Zielprogramme zählen" checked={privacy.countTargetApps} onChange={(on) => setPrivacy({ countTargetApps: on })} />
        </SettingsRow>
        <SettingsRow
          title="Transkripte protokollieren"
          description="Schreibt den erkannten Text in die Protokolldatei. Nur für die Fehlersuche — und nur, solange du sie brauchst"
        >
          <Switch
            label="Transkripte protokollieren"
            checked={settings.advanced.logTranscripts}
            onChange={(logTranscripts) => void patch((s) => ({ ...s, advanced: { ...s.advanced, logTranscripts } }))}
          />
        </SettingsRow>
      </SettingsGroup>

      <SettingsGroup>
        <SettingsRow
          title="Anonyme Nutzungsdaten senden"
          description={`Einmal am Tag, an ${dataServiceHost(telemetry?.endpoint)}. Hilft dabei, die Rückfallkette und die Modellempfehlung an echter Hardware auszurichten statt an Vermutungen`}
        >
          <Switch label="Anonyme Nutzungsdaten senden" checked={share} disabled={switching} onChange={(on) => void toggleTelemetry(on)} />
        </SettingsRow>
      </SettingsGroup>

      <div className="karte flex flex-col gap-3 px-5 py-4 text-[13px]">
        <div>
          <div className="font-medium text-zinc-100">Was gesendet würde</div>
          <p className="text-zinc-400">
            Fassung und Rechenpfad · {words.systemVersion}, Prozessor, Kerne, Arbeitsspeicher · Grafikkarte, Grafikspeicher und
            Treiberstand · wie viele Diktate, wie lange gesprochen, wie schnell, an wie vielen Tagen · welche Fehlerarten
            aufgetreten sind, als Kennung wie „model_not_found"
          </p>
        </div>
        <div>
          <div className="font-medium text-zinc-100">Was nie gesendet wird</div>
          <p className="text-zinc-400">
            Aufnahmen · erkannter Text, auch nicht gekürzt · häufige Wörter · Textbausteine · Namen von Fenstern und
            Programmen · Dateipfade · dein Name, deine Adresse, deine Schlüssel. Auch deine IP-Adresse wird nicht
            mitgeschrieben — nicht auf dem Server und nicht davor.
          </p>
        </div>
        {share && (
          <div className="border-t border-white/8 pt-2">
            <LabelValueRow label="Kennung" value={telemetry?.installation ?? '—'} />
            <LabelValueRow label="Zuletzt gesendet" value={telemetry?.lastSent ?? dim('Noch nie')} />
            <LabelValueRow label="Empfänger" value={telemetry?.endpoint ?? '—'} />
          </div>
        )}
        <p className="text-[12.5px] text-zinc-500">
          Ausschalten löscht die Kennung auf diesem Rechner und alles, was unter ihr auf dem Server liegt. Danach gibt es
          nichts mehr, was sich zuordnen liesse — auch nicht für uns.
        </p>
        {deleteError !== null && (
          <div className="rounded-[10px] border border-amber-400/30 bg-amber-400/8 px-3 py-2 text-[12.5px] text-amber-200">
            Das Senden ist aus. Die Daten auf dem Server konnten aber nicht gelöscht werden: {deleteError} — schalte den
            Schalter noch einmal ein und wieder aus, sobald du wieder Netz hast.
          </div>
        )}
      </div>

      <SettingsGroup>
        <SettingsRow
          title="Zählwerte löschen"
          description={resetDone ? 'Die Zählwerte sind gelöscht.' : 'Wörter, Diktate, Sprechdauer und Datum — die Zahlen hinter dem Dashboard'}
        >
          <ActionButton label="Zurücksetzen" busy={resetting} onClick={() => void resetCounters()} />
        </SettingsRow>
      </SettingsGroup>

      <CollapsibleExplanation title="Wo liegt was auf diesem Rechner?">
        <div>
          <LabelValueRow label="Einstellungen" value="settings.json im Benutzerprofil" />
          <LabelValueRow label="Sprachmodelle" value={settings.whisper.modelDir ?? 'Im Datenordner der Anwendung'} />
          <LabelValueRow
            label="API-Schlüssel"
            value={geminiKey === null ? '—' : geminiKey ? `Im ${words.credentialStore}` : dim('Keiner hinterlegt')}
          />
          <LabelValueRow label="Protokoll" value={logDir ?? dim('Nur auf der Konsole')} />
          <LabelValueRow label="Zählwerte" value="Wörter, Diktate, Sprechdauer, Datum, Tagesstunde — kein Text" />
          {privacy.countTargetApps && (
            <LabelValueRow label="Zielprogramme" value="Eigene Datei auf diesem Rechner — Programmname und Anzahl, sonst nichts" />
          )}
          {privacy.countWordFrequency && (
            <LabelValueRow label="Häufige Wörter" value="Eigene Datei auf diesem Rechner — Wort und Anzahl, sonst nichts" />
          )}
        </div>
        <p>
          Einen Verlauf deiner Diktate gibt es nicht. Gespeichert werden nur Zahlen: wie viele Wörter, wie oft, wie lange,
          an welchem Tag, und getrennt davon die Tagesstunden, über den ganzen Zeitraum summiert. Aus ihnen lässt sich
          nichts von dem rekonstruieren, was du gesagt hast.
        </p>
        {privacy.countWordFrequency && (
          <p className="text-amber-400/90">
            Ausnahme: Du hast „Häufige Wörter zählen" eingeschaltet — dann kommt eine Liste deiner häufigsten Wörter dazu.
          </p>
        )}
        {privacy.countTargetApps && (
          <p className="text-amber-400/90">
            Ausnahme: Du hast „Zielprogramme zählen" eingeschaltet — dann kommt eine Liste der Programme dazu, in die du
            diktiert hast.
          </p>
        )}
      </CollapsibleExplanation>

      <p className="text-[12.5px] text-zinc-400">
        Es gibt kein Absturzberichtswesen und kein Konto. Die Verbindungen nach draussen sind: die Nachbearbeitung, wenn du
        sie einschaltest, das Herunterladen von Sprachmodellen, die Suche nach Aktualisierungen, — falls eingerichtet —
        Discord
        {share ? ' und die Nutzungsdaten, die du oben erlaubt hast.' : '. Nutzungsdaten werden nicht gesendet — der Schalter oben ist aus.'}{' '}
        Und das Ablaufprotokoll, wenn du es sendest.
      </p>
      <p className="text-[12.5px] text-zinc-400">
        Zum Protokollversand: Er geht an <span className="text-zinc-300">{dataServiceHost(telemetry?.endpoint)}</span> und ausschliesslich auf
        deinen Klick hin — nichts daran läuft von selbst. Gesendet werden die Protokolldateien der letzten sieben Tage, der
        Diagnosebericht, die Programmfassung und die Eckdaten des Rechners; erkannte Texte werden vorher entfernt, auch wenn
        sie protokolliert werden. Es geht keine Kennung mit und keine Verbindung zu den Nutzungsdaten. Das Paket liegt
        dreissig Tage auf dem Server und lässt sich jederzeit mit dem Code zurücknehmen, den du nach dem Senden bekommst.
      </p>
    </div>
  );
}
