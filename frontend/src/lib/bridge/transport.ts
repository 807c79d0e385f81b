// The one place that knows how the pages reach the native side. The back end
// installs a WebKit script message handler named "zarvo" and talks back by
// calling window.__zarvo.reply / window.__zarvo.event. It holds a page's
// events, and keeps its window hidden, until the page says through
// "zarvo_listening" that its listeners are in place. Everything above this
// file only sees `send`, `listen` and `announceListening`.

export type Reply = { ok: unknown } | { err: unknown };
type Pending = { resolve: (value: unknown) => void; reject: (reason: unknown) => void };
type Handler = (payload: unknown) => void;

interface NativeSide {
  webkit?: {
    messageHandlers?: {
      zarvo?: { postMessage(message: string): void };
      zarvo_listening?: { postMessage(message: string): void };
    };
  };
  __zarvo?: { reply(id: number, reply: Reply): void; event(name: string, payload: unknown): void };
  __zarvo_window?: string;
}

const native = window as unknown as NativeSide;
const pending = new Map<number, Pending>();
const handlers = new Map<string, Set<Handler>>();
let nextId = 1;

native.__zarvo = {
  reply(id, reply) {
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    if (reply && typeof reply === 'object' && 'err' in reply) call.reject(reply.err);
    else call.resolve(reply && typeof reply === 'object' && 'ok' in reply ? reply.ok : null);
  },
  event(name, payload) {
    // A copy, so that a handler that unsubscribes itself does not disturb the loop.
    for (const handler of [...(handlers.get(name) ?? [])]) handler(payload);
  },
};

/** Sends one command; resolves with `ok`, rejects with `err` exactly as the back end sent it. */
export function send(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
  const channel = native.webkit?.messageHandlers?.zarvo;
  if (!channel) return Promise.reject(new Error('Kein Befehlskanal zum Programm vorhanden.'));
  const id = nextId++;
  return new Promise((resolve, reject) => {
    pending.set(id, { resolve, reject });
    try {
      channel.postMessage(JSON.stringify({ id, cmd, args }));
    } catch (error) {
      pending.delete(id);
      reject(error);
    }
  });
}

/** Registers an event handler; resolves with the function that removes it again. */
export function listen(name: string, handler: Handler): Promise<() => void> {
  let set = handlers.get(name);
  if (!set) handlers.set(name, (set = new Set()));
  const entry: Handler = (payload) => handler(payload);
  set.add(entry);
  return Promise.resolve(() => {
    set.delete(entry);
  });
}

/** Tells the back end that the page's listeners exist: the events it held for the page come now. */
export function announceListening() {
  native.webkit?.messageHandlers?.zarvo_listening?.postMessage('');
}

/** The label of this page's window: injected by the back end, else derived from the page file. */
export function windowLabel(): string {
  if (native.__zarvo_window) return native.__zarvo_window;
  const page = window.location.pathname.split('/').pop() ?? '';
  if (page.startsWith('voicebar')) return 'voicebar';
  if (page.startsWith('bearbeiten')) return 'bearbeiten';
  return 'main';
}
