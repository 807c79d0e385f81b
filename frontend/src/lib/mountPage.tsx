import { StrictMode, useEffect, type ReactNode } from 'react';
import { createRoot } from 'react-dom/client';
import { announceListening } from './bridge/transport';

// React runs a parent's effects after its children's: by then the page's
// components have registered their event listeners.
function ListeningOnceMounted({ children }: { children: ReactNode }) {
  useEffect(announceListening, []);
  return children;
}

function render(pageFile: string, page: ReactNode) {
  const root = document.getElementById('root');
  if (!root) throw new Error(`Das Wurzelelement #root fehlt in ${pageFile}.`);
  createRoot(root).render(
    <StrictMode>
      <ListeningOnceMounted>{page}</ListeningOnceMounted>
    </StrictMode>,
  );
}

/**
 * Renders a page into its #root. In the development server's preview mode
 * (`vite --mode fake`) the fake back end is installed first; in every other
 * build that branch is a constant false and the fake stays out of the bundle.
 */
export function mountPage(pageFile: string, page: ReactNode) {
  if (import.meta.env.MODE === 'fake') {
    void Promise.all([import('../testing/preview'), import('../testing/fakeBackend')]).then(
      ([{ createPreviewBackend }, { installInPage }]) => {
        installInPage(createPreviewBackend());
        render(pageFile, page);
      },
    );
    return;
  }
  render(pageFile, page);
}
