import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';
import { platformDefine } from './platform.config';

export default defineConfig({
  plugins: [react()],
  define: platformDefine,
  test: {
    environment: 'jsdom',
    globals: true,
    include: ['src/**/*.test.{ts,tsx}'],
    setupFiles: ['tests/setup.ts'],
    // The first test of a file also pays for loading the page code; on a busy two-core machine that is slow.
    testTimeout: 30_000,
  },
});
