import { describe, expect, it } from 'vitest';
import { defaultSettings } from '../testing/records';
import {
  addressHost,
  isLocalAddress,
  isTextSent,
  needsConsent,
  providerName,
  sendsInClear,
  textLeavesMachine,
} from './providers';
import type { Anbieter, Settings } from './types';

describe('providerName', () => {
  it.each([
    ['gemini', 'Gemini'],
    ['antigravity', 'Antigravity'],
    ['codex', 'Codex'],
    ['openrouter', 'OpenRouter'],
    ['openai_compatible', 'Eigener Dienst'],
    ['ollama', 'Gemini'],
    [null, 'Gemini'],
  ])('%s → %s', (provider, name) => expect(providerName(provider)).toBe(name));
});

describe('addressHost and isLocalAddress', () => {
  it.each([
    ['http://127.0.0.1:1234/v1', '127.0.0.1', true],
    ['http://[::1]:8080/v1', '::1', true],
    ['http://LOCALHOST/v1', 'LOCALHOST', true],
    ['http://user:pw@localhost:11434', 'localhost', true],
    ['https://127.255.0.9?x=1', '127.255.0.9', true],
    ['http://127.0.0.256/v1', '127.0.0.256', false],
    ['http://127.1/v1', '127.1', false],
    ['http://1270.0.0.1/', '1270.0.0.1', false],
    ['http://128.0.0.1/', '128.0.0.1', false],
    ['http://localhost.example.com/', 'localhost.example.com', false],
    ['https://api.groq.com/openai/v1', 'api.groq.com', false],
    ['localhost:1234', null, false],
    ['http:///v1', null, false],
    [null, null, false],
  ])('%s → host %s, local %s', (address, host, local) => {
    expect(addressHost(address)).toBe(host);
    expect(isLocalAddress(address)).toBe(local);
  });
});

describe('textLeavesMachine', () => {
  it.each<[Anbieter, string | null, boolean]>([
    ['gemini', 'http://localhost:1234', true],
    ['codex', null, true],
    ['openai_compatible', 'http://localhost:1234/v1', false],
    ['openai_compatible', 'https://api.groq.com/v1', true],
    ['openai_compatible', null, true],
  ])('%s at %s → %s', (provider, address, leaves) => expect(textLeavesMachine(provider, address)).toBe(leaves));
});

const withGemini = (change: Partial<Settings['gemini']>, mode: Settings['mode'] = 'local'): Settings => {
  const s = defaultSettings();
  return { ...s, mode, gemini: { ...s.gemini, ...change } };
};

describe('needsConsent and isTextSent', () => {
  it.each<[string, Settings, boolean, boolean]>([
    ['Gemini, never asked', withGemini({}), true, false],
    ['Gemini, asked before', withGemini({ cloudAcknowledged: true }), false, false],
    [
      'own service on 127.0.0.1 with port and path',
      withGemini({ provider: 'openai_compatible', openaiBaseUrl: ' http://127.0.0.1:1234/v1 ' }),
      false,
      false,
    ],
    ['own service on [::1]', withGemini({ provider: 'openai_compatible', openaiBaseUrl: 'http://[::1]/v1' }), false, false],
    ['own service without address', withGemini({ provider: 'openai_compatible', openaiBaseUrl: '  ' }), true, false],
    ['on and sent', withGemini({ enabled: true, cloudAcknowledged: true }, 'ai_enhanced'), false, true],
    [
      'on but local',
      withGemini({ enabled: true, provider: 'openai_compatible', openaiBaseUrl: 'http://localhost' }, 'ai_enhanced'),
      false,
      false,
    ],
    ['mode on, switch off', withGemini({ enabled: false }, 'ai_enhanced'), true, false],
  ])('%s', (_, settings, consent, sent) => {
    expect(needsConsent(settings)).toBe(consent);
    expect(isTextSent(settings)).toBe(sent);
  });
});

describe('sendsInClear', () => {
  it.each([
    ['http://api.example.com/v1', true],
    ['HTTP://10.0.0.5:8000/v1', true],
    ['https://api.example.com/v1', false],
    ['http://localhost:1234/v1', false],
    ['http://127.0.0.1/v1', false],
    ['http://[::1]/v1', false],
    ['http:///v1', false],
    [null, false],
  ])('%s → %s', (address, clear) => expect(sendsInClear(address)).toBe(clear));
});
