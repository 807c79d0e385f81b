// Who post-processes a dictation and whether its text leaves this computer.
import type { Anbieter, Settings } from './types';

const PROVIDER_NAMES: Record<Anbieter, string> = {
  gemini: 'Gemini',
  antigravity: 'Antigravity',
  codex: 'Codex',
  openrouter: 'OpenRouter',
  openai_compatible: 'Eigener Dienst',
};

/** The display name; an unknown value (an older or damaged settings file) reads as Gemini. */
export function providerName(provider: string | null | undefined): string {
  return PROVIDER_NAMES[provider as Anbieter] ?? PROVIDER_NAMES.gemini;
}

export const HTTP_PROVIDERS: readonly Anbieter[] = ['gemini', 'openrouter', 'openai_compatible'];

export const isHttpProvider = (provider: string) => (HTTP_PROVIDERS as readonly string[]).includes(provider);

/** The own service's address, trimmed; empty or missing means none. */
export function ownServiceAddress(settings: Settings): string | null {
  const address = settings.gemini.openaiBaseUrl?.trim() ?? '';
  return address === '' ? null : address;
}

export function addressHost(address: string | null): string | null {
  if (address === null) return null;
  const scheme = address.indexOf('://');
  if (scheme < 0) return null;
  let rest = address.slice(scheme + 3);
  const end = rest.search(/[/?#]/);
  if (end >= 0) rest = rest.slice(0, end);
  rest = rest.slice(rest.lastIndexOf('@') + 1);
  let host: string;
  if (rest.startsWith('[')) {
    const close = rest.indexOf(']');
    host = close < 0 ? rest.slice(1) : rest.slice(1, close);
  } else {
    const colon = rest.indexOf(':');
    host = colon < 0 ? rest : rest.slice(0, colon);
  }
  return host === '' ? null : host;
}

function isLoopbackV4(host: string): boolean {
  const groups = host.split('.');
  return (
    groups.length === 4 && groups.every((g) => /^\d{1,3}$/.test(g) && Number(g) <= 255) && groups[0] === '127'
  );
}

export function isLocalAddress(address: string | null): boolean {
  const host = addressHost(address);
  if (host === null) return false;
  return host.toLowerCase() === 'localhost' || host === '::1' || isLoopbackV4(host);
}

export function textLeavesMachine(provider: string, address: string | null): boolean {
  return provider !== 'openai_compatible' || !isLocalAddress(address);
}

export const postProcessingOn = (settings: Settings) => settings.mode === 'ai_enhanced' && settings.gemini.enabled;

export function isTextSent(settings: Settings): boolean {
  return postProcessingOn(settings) && textLeavesMachine(settings.gemini.provider, ownServiceAddress(settings));
}

/** Asked when switching on: only once, and only when the text would go out. */
export function needsConsent(settings: Settings): boolean {
  return (
    !settings.gemini.cloudAcknowledged && textLeavesMachine(settings.gemini.provider, ownServiceAddress(settings))
  );
}

/**
 * A remote address without TLS would carry the dictated text, and the key in
 * its header, readable to anyone on the way.
 */
export function sendsInClear(address: string | null): boolean {
  return address !== null && /^http:\/\//i.test(address) && addressHost(address) !== null && !isLocalAddress(address);
}
