import { useEffect, useState } from 'react';
import { getInsertionWay } from '../../../lib/bridge/commands';
import type { InsertionWay } from '../../../lib/types';
import { SettingsGroup, SettingsRow } from '../../components/Settings';

const FEATURES = [
  {
    title: 'Einfügen über die Zwischenablage',
    offered: (way: InsertionWay) => way.paste,
    hint: (way: InsertionWay) => way.hint,
    working: 'Der Text wird eingefügt, wie unter „Allgemein“ eingestellt.',
  },
  {
    title: 'Zielfenster erkennen',
    offered: (way: InsertionWay) => way.target,
    hint: (way: InsertionWay) => way.targetHint,
    working: 'Zarvo Dedev sieht, welches Fenster vorn ist, merkt einen Wechsel und erkennt Terminals.',
  },
  {
    title: 'Bearbeiten-Taste',
    offered: (way: InsertionWay) => way.edit,
    hint: (way: InsertionWay) => way.editHint,
    working: 'Die Markierung wird kopiert und die Zwischenablage danach zurückgelegt.',
  },
];

/** Which of paste, target window and edit key this session's desktop offers, and why one is missing. */
export function SessionAbilities() {
  const [way, setWay] = useState<InsertionWay | null>(null);
  useEffect(() => {
    let current = true;
    getInsertionWay().then(
      (answer) => current && setWay(answer),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, []);

  if (!way) return null;
  return (
    <SettingsGroup>
      {FEATURES.map((feature) => {
        const offered = feature.offered(way);
        return (
          <SettingsRow key={feature.title} title={feature.title} description={offered ? feature.working : feature.hint(way)}>
            <span className={offered ? 'text-[13px] text-zinc-400' : 'text-[13px] text-amber-300'}>
              {offered ? 'In dieser Sitzung da' : 'In dieser Sitzung nicht da'}
            </span>
          </SettingsRow>
        );
      })}
    </SettingsGroup>
  );
}
