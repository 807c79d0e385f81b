import { useEffect, useState, type ReactNode } from 'react';
import { appStore, useAppStore } from '../lib/appStore';
import { applyRootAttributes } from '../lib/rootAttributes';
import { AppShell } from './shell/AppShell';
import { PlaceholderPage } from './shell/PlaceholderPage';
import { TitleBar } from './shell/TitleBar';

function WithTitleBar({ children }: { children: ReactNode }) {
  return (
    <div className="flex h-full flex-col bg-[linear-gradient(160deg,#1e1e21_0%,#141416_100%)]">
      <TitleBar />
      <div className="min-h-0 flex-1 overflow-y-auto px-8 pb-8 pt-7">{children}</div>
    </div>
  );
}

// The first-run guide and its preparing screen are not built yet; these stand in for them.
function OnboardingPlaceholder() {
  return <PlaceholderPage label="Einrichtung" />;
}

function PreparingPlaceholder({
  modelLabel,
  greeting,
  onOpen,
}: {
  modelLabel: string | null;
  greeting: string;
  onOpen: () => void;
}) {
  return (
    <div className="flex flex-col items-start gap-4">
      <PlaceholderPage label={`Gleich geht es los${greeting}`} />
      {modelLabel && <p className="text-[13px] text-zinc-400">{modelLabel}</p>}
      <button type="button" onClick={onOpen} className="rounded-lg bg-white/10 px-3 py-1.5 text-[13px] font-medium">
        Zarvo Dedev öffnen
      </button>
    </div>
  );
}

function useStartSequence() {
  useEffect(() => {
    let gone = false;
    let end: (() => void) | null = null;
    appStore.initialize().then((endSubscriptions) => {
      if (gone) endSubscriptions();
      else end = endSubscriptions;
    });
    return () => {
      gone = true;
      end?.();
    };
  }, []);
}

function useRootAttributes() {
  const cardGlass = useAppStore((s) => s.settings?.appearance.cardGlass);
  const animations = useAppStore((s) => s.settings?.appearance.animations);
  useEffect(() => {
    applyRootAttributes(
      cardGlass === undefined || animations === undefined ? undefined : { cardGlass, animations },
    );
  }, [cardGlass, animations]);
}

export function App() {
  const ready = useAppStore((s) => s.ready);
  const settings = useAppStore((s) => s.settings);
  const modelProgress = useAppStore((s) => s.modelProgress);
  const models = useAppStore((s) => s.models);
  useStartSequence();
  useRootAttributes();

  // The preparing screen comes on when the guide is finished while a download still reports.
  const completed = settings?.general.onboardingCompleted;
  const [previousCompleted, setPreviousCompleted] = useState(completed);
  const [preparing, setPreparing] = useState(false);
  if (completed !== previousCompleted) {
    setPreviousCompleted(completed);
    if (previousCompleted === false && modelProgress) setPreparing(true);
  }

  if (!ready) {
    return (
      <div className="grid h-full place-items-center bg-[#141416] text-[13px] text-zinc-400">Wird gestartet …</div>
    );
  }
  if (settings && !settings.general.onboardingCompleted) {
    return (
      <WithTitleBar>
        <OnboardingPlaceholder />
      </WithTitleBar>
    );
  }
  if (settings && preparing) {
    const userName = settings.general.userName?.trim();
    return (
      <WithTitleBar>
        <PreparingPlaceholder
          modelLabel={models.find((m) => m.id === settings.whisper.model)?.label ?? null}
          greeting={userName ? `, ${userName}` : ''}
          onOpen={() => setPreparing(false)}
        />
      </WithTitleBar>
    );
  }
  return <AppShell />;
}
