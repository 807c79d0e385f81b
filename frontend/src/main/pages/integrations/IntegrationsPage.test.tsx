import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { fakeBackend, settle, startStore } from '../../../../tests/fake';
import type { Settings } from '../../../lib/types';
import { appStore } from '../../../lib/appStore';
import { addon, defaultSettings } from '../../../testing/records';
import { IntegrationsPage } from './IntegrationsPage';

async function open(options?: Parameters<typeof fakeBackend>[0]) {
  const backend = fakeBackend(options);
  await startStore();
  render(<IntegrationsPage />);
  await settle();
  return backend;
}
const stored = () => appStore.getState().settings!;

describe('IntegrationsPage', () => {
  it('appends snippets once when switched on, off and on again', async () => {
    await open();
    const toggle = screen.getByRole('switch', { name: 'Textbausteine' });
    await userEvent.click(toggle);
    await settle();
    await userEvent.click(toggle);
    await settle();
    await userEvent.click(toggle);
    await settle();
    expect(stored().integrations.enabled).toEqual(['snippets']);
  });

  it('saves snippets while the integration is off, and restores a keyword left blank', async () => {
    const backend = await open();
    await userEvent.click(screen.getByRole('button', { name: 'Textbausteine konfigurieren' }));
    expect(screen.getByText('Die Integration ist ausgeschaltet.')).toBeInTheDocument();
    await userEvent.type(screen.getByRole('textbox', { name: 'Neues Stichwort' }), ' Mail ');
    await userEvent.type(screen.getByRole('textbox', { name: 'Neuer Text' }), 'alex@beispiel.de');
    await userEvent.click(screen.getByRole('button', { name: 'Hinzufügen' }));
    await settle();
    expect(stored().integrations.snippets).toEqual([{ keyword: 'Mail', text: 'alex@beispiel.de' }]);

    const saves = backend.callsOf('save_settings').length;
    const keyword = screen.getByRole('textbox', { name: 'Stichwort „Mail“' });
    await userEvent.clear(keyword);
    await userEvent.type(keyword, '   ');
    await userEvent.tab();
    await settle();
    expect(keyword).toHaveValue('Mail');
    expect(backend.callsOf('save_settings')).toHaveLength(saves);
  });

  it('keeps "Freigeben" disabled with an application id but no client secret', async () => {
    await open({
      settings: (s) => ({ ...s, discord: { ...s.discord, muteVia: 'rpc', rpcApplicationId: '123456789012345678' } }),
    });
    await userEvent.click(screen.getByRole('button', { name: 'Discord konfigurieren' }));
    expect(screen.getByRole('button', { name: 'Freigeben' })).toBeDisabled();
  });

  it('shows an add-on that sees dictations with its badge and does not list it twice when switched on', async () => {
    await open({
      addons: [addon('notizen', 'Notizen', { enabled: true })],
      settings: (s) => ({ ...s, addons: { ...s.addons, enabled: ['notizen'] } }),
    });
    expect(screen.getByRole('img', { name: 'Sieht deine Diktate' })).toBeInTheDocument();
    expect(screen.getByText('Was rund um ein Diktat sonst noch geschieht. 1 von 5 aktiv.')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Notizen konfigurieren' }));
    const card = screen.getByRole('button', { name: 'Notizen zuklappen' }).closest('.karte') as HTMLElement;
    expect(within(card).getByText('Von Hand abgelegt — dafür gibt es keine Aktualisierung.')).toBeInTheDocument();
  });

  it('shows the list the removal returns, without asking for it again', async () => {
    const backend = await open({ addons: [addon('notizen', 'Notizen'), addon('uhr', 'Uhr')] });
    await userEvent.click(screen.getByRole('button', { name: 'Notizen konfigurieren' }));
    await userEvent.click(screen.getByRole('button', { name: 'Entfernen' }));
    await userEvent.click(screen.getByRole('button', { name: 'Wirklich entfernen' }));
    await settle();
    expect(backend.callsOf('uninstall_addon')[0].args).toEqual({ id: 'notizen' });
    expect(backend.callsOf('sync_addons')).toHaveLength(0);
    expect(screen.queryByRole('button', { name: 'Notizen konfigurieren' })).not.toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Uhr konfigurieren' })).toBeInTheDocument();
  });

  it('does nothing for a blank source and shows an install failure under the input', async () => {
    const backend = await open();
    await userEvent.click(screen.getByRole('button', { name: 'Add-ons' }));
    const input = screen.getByRole('textbox', { name: 'Quelle des Add-ons' });
    await userEvent.type(input, '   ');
    expect(screen.getByRole('button', { name: 'Installieren' })).toBeDisabled();
    await userEvent.type(input, '{Enter}');
    expect(backend.callsOf('install_addon')).toHaveLength(0);
    await userEvent.clear(input);
    await userEvent.type(input, ' kaputt {Enter}');
    await settle();
    expect(backend.callsOf('install_addon')[0].args).toEqual({ source: 'kaputt' });
    expect(screen.getByText('Diese Quelle ist ungültig.')).toBeInTheDocument();
    expect(input).toHaveValue(' kaputt ');
  });

  it('takes the stored settings anew after an installation, so a later save keeps its source', async () => {
    const backend = await open();
    const installed = addon('notizen', 'Notizen', { enabled: false, running: false, source: 'o/notizen' });
    backend.respond('install_addon', async () => {
      const now = (await backend.handle('get_settings')) as Settings;
      await backend.handle('save_settings', { settings: { ...now, addons: { ...now.addons, sources: { notizen: 'o/notizen' } } } });
      return [installed];
    });
    await userEvent.click(screen.getByRole('button', { name: 'Add-ons' }));
    await userEvent.type(screen.getByRole('textbox', { name: 'Quelle des Add-ons' }), 'o/notizen{Enter}');
    await settle();
    expect(stored().addons.sources).toEqual({ notizen: 'o/notizen' });
    backend.setAddons([installed]);
    await userEvent.click(screen.getByRole('switch', { name: 'Notizen' }));
    await settle();
    const saved = backend.callsOf('save_settings').at(-1)!.args.settings as Settings;
    expect(saved.addons).toEqual({ ...defaultSettings().addons, sources: { notizen: 'o/notizen' }, enabled: ['notizen'] });
  });

  it('shows after an update that the add-on stays off until it is switched on again, with the package digest', async () => {
    const before = addon('notizen', 'Notizen', { source: 'o/notizen' });
    const after = { ...before, version: '2.0.0', enabled: false, running: false, packageSha256: 'ab'.repeat(32) };
    const backend = await open({ addons: [before], settings: (s) => ({ ...s, addons: { ...s.addons, enabled: ['notizen'] } }) });
    backend.respond('check_addon_update', () => '2.0.0');
    backend.respond('install_addon', async () => {
      const now = (await backend.handle('get_settings')) as Settings;
      await backend.handle('save_settings', { settings: { ...now, addons: { ...now.addons, enabled: [] } } });
      return [after];
    });
    await userEvent.click(screen.getByRole('button', { name: 'Notizen konfigurieren' }));
    await userEvent.click(screen.getByRole('button', { name: 'Nach Aktualisierung sehen' }));
    await settle();
    expect(screen.getByText('Fassung 2.0.0 verfügbar')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Aktualisieren' }));
    await settle();
    expect(backend.callsOf('install_addon')[0].args).toEqual({ source: 'o/notizen' });
    expect(screen.getByText('Aktualisiert — es bleibt aus, bis du es wieder einschaltest.')).toBeInTheDocument();
    expect(screen.getByText(`SHA-256 des Pakets ${'ab'.repeat(32)}`)).toBeInTheDocument();
    expect(screen.getByRole('switch', { name: 'Notizen' })).not.toBeChecked();
    expect(stored().addons.enabled).toEqual([]);
  });
});
