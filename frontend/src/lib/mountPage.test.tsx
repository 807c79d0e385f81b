import { act, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { fakeBackend } from '../../tests/fake';
import { BearbeitenPage } from '../bearbeiten/BearbeitenPage';
import { mountPage } from './mountPage';

interface NativeSide {
  webkit: { messageHandlers: Record<string, { postMessage(message: string): void }> };
  __zarvo: { event(name: string, payload: unknown): void };
}

afterEach(() => document.getElementById('root')?.remove());

describe('mountPage', () => {
  // The back end hands the page what it held for it the moment the page says
  // it listens: the edit window's request must not fall into a gap.
  it('says the page listens only once its listeners hear what the back end held for it', async () => {
    fakeBackend();
    const native = window as unknown as NativeSide;
    let announcements = 0;
    native.webkit.messageHandlers.zarvo_listening = {
      postMessage() {
        announcements += 1;
        native.__zarvo.event('bearbeiten_geoeffnet', { zeichen: 7, ziel: 'gedit' });
      },
    };
    const root = document.createElement('div');
    root.id = 'root';
    document.body.append(root);

    await act(async () => mountPage('bearbeiten.html', <BearbeitenPage />));

    expect(announcements).toBeGreaterThan(0);
    expect(screen.getByRole('dialog', { name: 'Bearbeiten' })).toHaveTextContent('7 Zeichen · gedit');
  });
});
