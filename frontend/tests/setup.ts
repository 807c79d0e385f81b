import '@testing-library/jest-dom/vitest';
import { cleanup } from '@testing-library/react';
import { afterEach } from 'vitest';
import { appStore, initialAppState } from '../src/lib/appStore';
import { navStore } from '../src/lib/navStore';
import { endFakeBackends } from './fake';

afterEach(() => {
  cleanup();
  endFakeBackends();
  appStore.setState(initialAppState());
  navStore.setPage('dashboard');
  document.documentElement.removeAttribute('data-glas');
  document.documentElement.removeAttribute('data-bewegung');
});
