// The scene the browser preview and the browser test show: set up, with one
// add-on page and an offered update.
import { createFakeBackend } from './fakeBackend';
import { addon } from './records';

export function createPreviewBackend() {
  const backend = createFakeBackend({
    settings: (s) => ({
      ...s,
      mode: 'ai_enhanced',
      general: { ...s.general, onboardingCompleted: true, userName: 'Alex' },
      gemini: { ...s.gemini, enabled: true },
    }),
    addons: [
      addon('notizen', 'Notizen', { description: 'Hält Diktate als Notizen fest.' }),
      addon('zaehler', 'Zähler', { running: false, problem: 'Das Programm des Add-ons fehlt.' }),
    ],
  });
  backend.keepLastDictation(true);
  backend.respond('check_update', () => ({
    available: true,
    currentVersion: '0.1.6',
    version: '0.1.7',
    notes: 'Fehlerbehebungen',
    date: '2026-12-01',
    sizeBytes: 48_234_496,
  }));
  return backend;
}
