import { Languages, PenLine, Scissors, SlidersHorizontal, type LucideIcon } from 'lucide-react';

export interface Choice {
  label: string;
  anweisung: string;
}

export interface Action {
  id: string;
  label: string;
  icon: LucideIcon;
  /** A direct action runs this instruction; a group offers its choices instead. */
  anweisung?: string;
  choices?: Choice[];
}

export const ACTIONS: Action[] = [
  {
    id: 'kuerzen',
    label: 'Kürzen',
    icon: Scissors,
    anweisung: 'Kürze den Text auf das Wesentliche, ohne Inhalt zu verlieren.',
  },
  {
    id: 'umschreiben',
    label: 'Umschreiben',
    icon: PenLine,
    anweisung: 'Formuliere den Text klarer und flüssiger, ohne den Inhalt zu ändern.',
  },
  {
    id: 'ton',
    label: 'Ton ändern',
    icon: SlidersHorizontal,
    choices: [
      {
        label: 'Formeller',
        anweisung: 'Formuliere den Text formeller: höflich und sachlich, mit Sie-Anrede, wo eine Anrede vorkommt.',
      },
      {
        label: 'Lockerer',
        anweisung: 'Formuliere den Text lockerer: natürlich und direkt, mit Du-Anrede, wo eine Anrede vorkommt.',
      },
    ],
  },
  {
    id: 'uebersetzen',
    label: 'Übersetzen',
    icon: Languages,
    choices: [
      { label: 'Deutsch', anweisung: 'Übersetze den Text ins Deutsche.' },
      { label: 'Englisch', anweisung: 'Übersetze den Text ins Englische.' },
      { label: 'Französisch', anweisung: 'Übersetze den Text ins Französische.' },
      { label: 'Italienisch', anweisung: 'Übersetze den Text ins Italienische.' },
      { label: 'Spanisch', anweisung: 'Übersetze den Text ins Spanische.' },
    ],
  },
];
