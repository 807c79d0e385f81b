import { act } from '@testing-library/react';
import { vi } from 'vitest';
import { createFakeBackend, installInPage, type FakeOptions } from '../src/testing/fakeBackend';
import { appStore } from '../src/lib/appStore';
import '../src/lib/bridge/transport';

const installed: (() => void)[] = [];

/** A fake native side for this test; replies and events arrive asynchronously, as from the real one. */
export function fakeBackend(options?: FakeOptions) {
  const backend = createFakeBackend(options);
  installed.push(installInPage(backend));
  return backend;
}

export function endFakeBackends() {
  installed.splice(0).forEach((end) => end());
}

/** Lets pending replies and the renders they cause settle. */
export async function settle() {
  await act(async () => {
    for (let i = 0; i < 5; i++) await new Promise((done) => setTimeout(done, 0));
  });
}

/** Sends an event from the fake and lets its effects settle. */
export async function emit(backend: ReturnType<typeof fakeBackend>, name: string, payload: unknown) {
  await act(async () => backend.emit(name, payload));
  await settle();
}

/** Runs the main window's start sequence; its subscriptions end with the test. */
export async function startStore() {
  const end = await appStore.initialize();
  installed.push(end);
  return end;
}

/** Lets a test hide and show the page as a minimised or restored window does; the returned call switches it. */
export function controlVisibility() {
  let visibility: DocumentVisibilityState = 'visible';
  vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
  return async (state: DocumentVisibilityState) => {
    visibility = state;
    act(() => document.dispatchEvent(new Event('visibilitychange')));
    await settle();
  };
}
