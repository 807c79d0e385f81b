import { resolve } from 'node:path';
import tailwindcss from '@tailwindcss/vite';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vite';
import { platformDefine } from './platform.config';

// Shared modules are split the way the three windows load them: the component
// library with the command bridge, the icon and class-name utilities, and the
// voice bar that the main window also shows as a preview.
const SHARED_CHUNKS = [
  { name: 'jsx-runtime', test: /node_modules\/(react|react-dom|scheduler)\/|\/src\/lib\/(bridge\/|mountPage|useSubscription|motionRest)|rolldown[:/]runtime/ },
  { name: 'globals', test: /node_modules\/(lucide-react|clsx|tailwind-merge)\/|\/src\/lib\/cn\.ts/ },
  { name: 'bar', test: /\/src\/voicebar\/(VoiceBar|barStyles|levelAnimation|useKlickzone|useLevelDisplay)/ },
];

export default defineConfig({
  plugins: [react(), tailwindcss()],
  define: platformDefine,
  server: { port: 1420, strictPort: true, host: '127.0.0.1' },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    rollupOptions: {
      input: {
        main: resolve(import.meta.dirname, 'index.html'),
        voicebar: resolve(import.meta.dirname, 'voicebar.html'),
        bearbeiten: resolve(import.meta.dirname, 'bearbeiten.html'),
      },
      output: { codeSplitting: { includeDependenciesRecursively: false, groups: SHARED_CHUNKS } },
    },
  },
});
