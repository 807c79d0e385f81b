import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { emit, fakeBackend, settle } from '../../tests/fake';
import { ipcError } from '../testing/fakeBackend';
import { BearbeitenPage } from './BearbeitenPage';

async function openRequest(zeichen = 1234, ziel = 'WINWORD.EXE') {
  const backend = fakeBackend();
  render(<BearbeitenPage />);
  await settle();
  expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
  await emit(backend, 'bearbeiten_geoeffnet', { zeichen, ziel });
  return backend;
}

const tile = (name: string) => screen.getByRole('button', { name });

describe('edit page', () => {
  // The Swiss thousands mark, whichever apostrophe the engine's locale data uses.
  const swiss = (n: number) => new Intl.NumberFormat('de-CH').format(n);

  it.each([
    ['WINWORD.EXE', `${swiss(1234)} Zeichen · WINWORD.EXE`],
    ['', `${swiss(1234)} Zeichen`],
  ])('names the selection for target %j', async (ziel, subtitle) => {
    expect(swiss(1234)).toMatch(/^1['’]234$/);
    await openRequest(1234, ziel);
    expect(screen.getByRole('dialog', { name: 'Bearbeiten' })).toHaveTextContent(subtitle);
    expect(tile('Kürzen')).toHaveFocus();
  });

  it('sends a direct action word for word and ignores a second click while it runs', async () => {
    const backend = await openRequest();
    let finish: () => void = () => {};
    backend.respond('bearbeiten_ausfuehren', () => new Promise<null>((done) => (finish = () => done(null))));
    await userEvent.click(tile('Kürzen'));
    await userEvent.click(tile('Umschreiben'));
    expect(backend.callsOf('bearbeiten_ausfuehren').map((c) => c.args)).toEqual([
      { anweisung: 'Kürze den Text auf das Wesentliche, ohne Inhalt zu verlieren.' },
    ]);
    expect(tile('Umschreiben')).toBeDisabled();
    await act(async () => finish());
  });

  it('shows a refusal under the tiles and lets the user choose again', async () => {
    const backend = await openRequest();
    backend.fail('bearbeiten_ausfuehren', ipcError('keine_auswahl', 'Es ist keine Auswahl mehr offen.'));
    await userEvent.click(tile('Übersetzen'));
    await userEvent.click(tile('Englisch'));
    await settle();
    expect(backend.callsOf('bearbeiten_ausfuehren')[0].args).toEqual({ anweisung: 'Übersetze den Text ins Englische.' });
    expect(screen.getByText('Es ist keine Auswahl mehr offen.')).toBeInTheDocument();
    expect(tile('Englisch')).toBeEnabled();
  });

  it('goes back from the choices on Escape and drops the request on a second Escape', async () => {
    const backend = await openRequest();
    await userEvent.click(tile('Übersetzen'));
    expect(screen.getByText('Spanisch')).toBeInTheDocument();
    await userEvent.keyboard('{Escape}');
    expect(tile('Kürzen')).toBeInTheDocument();
    expect(backend.callsOf('bearbeiten_abbrechen')).toHaveLength(0);
    await userEvent.click(tile('Ton ändern'));
    await userEvent.click(tile('Zurück'));
    await userEvent.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(backend.callsOf('bearbeiten_abbrechen')).toHaveLength(1);
  });

  it('drops the request when the window loses the focus, and only then', async () => {
    const backend = await openRequest();
    act(() => window.dispatchEvent(new Event('blur')));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    act(() => window.dispatchEvent(new Event('blur')));
    expect(backend.callsOf('bearbeiten_abbrechen')).toHaveLength(1);
  });

  it('closes with the close button, which Tab does not reach', async () => {
    const backend = await openRequest();
    expect(tile('Schliessen')).toHaveAttribute('tabindex', '-1');
    await userEvent.click(tile('Schliessen'));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(backend.callsOf('bearbeiten_abbrechen')).toHaveLength(1);
  });

  it('replaces an open request with a new one and returns to the tiles', async () => {
    const backend = await openRequest(5, 'notepad.exe');
    await userEvent.click(tile('Ton ändern'));
    await emit(backend, 'bearbeiten_geoeffnet', { zeichen: 12_000, ziel: 'code.exe' });
    expect(screen.getByRole('dialog')).toHaveTextContent(`${swiss(12_000)} Zeichen · code.exe`);
    expect(tile('Kürzen')).toHaveFocus();
  });
});
