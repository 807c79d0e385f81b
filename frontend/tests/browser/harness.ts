// Serves the built pages on 127.0.0.1 and drives them in Debian's Chromium,
// with the fake back end answering over the same entry points as the real one.
import { mkdirSync, readFileSync, existsSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { extname, join, normalize, resolve } from 'node:path';
import { chromium, type Browser, type Page } from 'playwright-core';
import { afterAll, beforeAll } from 'vitest';
import type { FakeBackend } from '../../src/testing/fakeBackend';

const frontend = resolve(import.meta.dirname, '../..');
export const DIST = join(frontend, 'dist');
export const ARTIFACTS = resolve(frontend, '../build/artifacts');

const CONTENT_TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.png': 'image/png',
};

const CHROMIUM_FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

/** Like the program's own scheme: known files by path, anything else gets the main page. */
export async function serveDist(): Promise<{ origin: string; close: () => Promise<void> }> {
  if (!existsSync(join(DIST, 'index.html'))) throw new Error('dist/ fehlt: zuerst `npm run build`.');
  const server: Server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url ?? '/', 'http://x').pathname));
    let file = join(DIST, path === '/' ? 'index.html' : path);
    if (!file.startsWith(DIST) || !existsSync(file) || !extname(file)) file = join(DIST, 'index.html');
    response.writeHead(200, { 'content-type': CONTENT_TYPES[extname(file)] ?? 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    close: () => new Promise<void>((done) => server.close(() => done())),
  };
}

export function launchChromium(): Promise<Browser> {
  return chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_FLAGS, headless: true });
}

/** A page whose native side is `backend`; collects console errors and uncaught page errors. */
export async function openWithBackend(browser: Browser, backend: FakeBackend, viewport = { width: 1180, height: 760 }) {
  const page: Page = await browser.newPage({ viewport });
  const problems: string[] = [];
  page.on('console', (message) => message.type() === 'error' && problems.push(message.text()));
  page.on('pageerror', (error) => problems.push(error.message));

  await page.exposeFunction('__fakeBackend', async (message: string) => {
    const { cmd, args } = JSON.parse(message) as { cmd: string; args: Record<string, unknown> };
    try {
      return { ok: await backend.handle(cmd, args) };
    } catch (err) {
      return { err };
    }
  });
  await page.addInitScript(() => {
    const side = window as unknown as {
      __fakeBackend(message: string): Promise<unknown>;
      __zarvo: { reply(id: number, reply: unknown): void };
      webkit: unknown;
    };
    side.webkit = {
      messageHandlers: {
        zarvo: {
          postMessage(message: string) {
            const { id } = JSON.parse(message) as { id: number };
            void side.__fakeBackend(message).then((reply) => side.__zarvo.reply(id, reply));
          },
        },
      },
    };
  });
  backend.onEvent((name, payload) => {
    void page.evaluate(([n, p]) => (window as unknown as { __zarvo: { event(n: string, p: unknown): void } }).__zarvo.event(n as string, p), [name, payload] as const);
  });
  return { page, problems };
}

export function artifactPath(name: string): string {
  mkdirSync(ARTIFACTS, { recursive: true });
  return join(ARTIFACTS, name);
}

/** Serves the built pages and starts Chromium for the file's tests; both end with the file. */
export function servedPages() {
  const running = {} as { origin: string; browser: Browser };
  let server: Awaited<ReturnType<typeof serveDist>> | undefined;
  beforeAll(async () => {
    server = await serveDist();
    running.origin = server.origin;
    running.browser = await launchChromium();
  });
  afterAll(async () => {
    await running.browser?.close();
    await server?.close();
  });
  return running;
}
