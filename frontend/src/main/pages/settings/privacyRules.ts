import { addressHost, isLocalAddress, ownServiceAddress } from '../../../lib/providers';
import type { Settings } from '../../../lib/types';

/** The maker's data service: usage telemetry and the support log go there. */
export const DATA_SERVICE_HOST = 'daten.zarvo-voice.de';

/**
 * The data service's host as the back end names it (a test or staging run
 * points it elsewhere); the built-in one until its answer is there.
 */
export function dataServiceHost(endpoint: string | null | undefined): string {
  return addressHost(endpoint ?? null) ?? DATA_SERVICE_HOST;
}

export function textRecipient(settings: Settings): string {
  switch (settings.gemini.provider) {
    case 'codex':
      return 'OpenAI';
    case 'openrouter':
      return 'OpenRouter und der Anbieter des gewählten Modells';
    case 'openai_compatible': {
      const address = ownServiceAddress(settings);
      if (isLocalAddress(address)) return 'dieser Rechner';
      return addressHost(address) ?? 'der eingetragene Dienst';
    }
    default:
      return 'Google';
  }
}

export function textRoute(provider: string): string {
  return (
    {
      antigravity: 'die Antigravity-CLI',
      codex: 'die Codex-CLI',
      openrouter: 'die Schnittstelle von OpenRouter',
      openai_compatible: 'den eingetragenen Dienst',
    }[provider] ?? 'die Gemini-Schnittstelle'
  );
}
