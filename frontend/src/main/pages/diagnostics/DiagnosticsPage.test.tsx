import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { controlVisibility, emit, fakeBackend, settle, startStore } from '../../../../tests/fake';
import { APP_INFO, dictationMetrics as metrics, verlaufEintrag as run } from '../../../testing/records';
import { DiagnosticsPage } from './DiagnosticsPage';

afterEach(() => vi.useRealTimers());

async function open() {
  const backend = fakeBackend();
  backend.respond('get_app_info', () => ({ ...APP_INFO, logDir: '/home/alex/.local/share/de.zarvo.voice/logs' }));
  await startStore();
  render(<DiagnosticsPage />);
  await settle();
  return backend;
}

describe('DiagnosticsPage', () => {
  it('copies a report without the user name and confirms it', async () => {
    await open();
    const written: string[] = [];
    Object.defineProperty(navigator, 'clipboard', {
      configurable: true,
      value: { writeText: async (text: string) => void written.push(text) },
    });
    await userEvent.click(screen.getByRole('button', { name: 'Bericht kopieren' }));
    await settle();
    expect(written[0]).toContain('Protokoll            /home/…/.local/share/de.zarvo.voice/logs');
    expect(written[0]).not.toContain('alex');
    expect(screen.getByRole('button', { name: 'Kopiert' })).toBeInTheDocument();
  });

  it('shows a failed copy in place', async () => {
    await open();
    Object.defineProperty(navigator, 'clipboard', {
      configurable: true,
      value: { writeText: () => Promise.reject(new Error('verweigert')) },
    });
    document.execCommand = () => false;
    await userEvent.click(screen.getByRole('button', { name: 'Bericht kopieren' }));
    await settle();
    expect(screen.getByRole('button', { name: 'Nicht kopiert' })).toBeInTheDocument();
  });

  it('asks for the hook counter while shown and fetches the history after a new dictation', async () => {
    const backend = await open();
    const polls = backend.callsOf('get_app_info').length;
    await act(async () => void (await new Promise((done) => setTimeout(done, 1300))));
    expect(backend.callsOf('get_app_info').length).toBeGreaterThan(polls);
    expect(screen.getByText(/hat aber noch kein einziges Tastenereignis gesehen/)).toBeInTheDocument();

    backend.respond('get_nachbearbeitung_verlauf', () => [run({ ergebnis: 'verworfen', grund: 'leer' })]);
    await emit(backend, 'transcript', {
      text: 'Hallo',
      language: 'de',
      metrics: metrics(),
      nachbearbeitung: run({ ergebnis: 'verworfen', grund: 'leer' }),
      inserted: true,
    });
    expect(screen.getByText('1 Lauf: 0 übernommen, 1 verworfen, Median 800 ms')).toBeInTheDocument();
    expect(screen.getByText('Die Nachbearbeitung ist gescheitert — eingefügt wurde der Rohtext.')).toBeInTheDocument();
    expect(screen.getByText('6,7× Echtzeit')).toBeInTheDocument();
  });

  it('asks for the hook counter only while the window shows, at once when it shows again', async () => {
    const show = controlVisibility();
    const wait = (ms: number) => act(async () => void (await new Promise((done) => setTimeout(done, ms))));
    try {
      const backend = await open();
      await show('hidden');
      const hidden = backend.callsOf('get_app_info').length;
      await wait(1300);
      expect(backend.callsOf('get_app_info')).toHaveLength(hidden);
      await show('visible');
      expect(backend.callsOf('get_app_info')).toHaveLength(hidden + 1);
      await wait(1300);
      expect(backend.callsOf('get_app_info')).toHaveLength(hidden + 2);
    } finally {
      vi.restoreAllMocks();
    }
  });
});
