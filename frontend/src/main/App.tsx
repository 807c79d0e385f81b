import { useEffect, useState, type ReactNode } from 'react';
import { appStore, useAppStore } from '../lib/appStore';
import { applyRootAttributes } from '../lib/rootAttributes';
import { AppShell } from './shell/AppShell';
import { Onboarding } from './onboarding/Onboarding';
import { greetingSuffix } from './onboarding/onboardingRules';
import { PreparingScreen } from './onboarding/PreparingScreen';
import { TitleBar } from './shell/TitleBar';

function WithTitleBar({ children }: { children: ReactNode }) {
  return (
    <div className="grid h-full grid-rows-[44px_1fr] bg-[#111113]">
      <TitleBar />
      <div className="min-h-0">{children}</div>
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
        <Onboarding />
      </WithTitleBar>
    );
  }
  if (settings && preparing) {
    return (
      <WithTitleBar>
        <PreparingScreen
          progress={modelProgress}
          modelLabel={models.find((m) => m.id === settings.whisper.model)?.label ?? null}
          greeting={greetingSuffix(settings.general.userName)}
          onOpen={() => setPreparing(false)}
        />
      </WithTitleBar>
    );
  }
  return <AppShell />;
}
