import { send } from './transport';

export interface IpcErrorData {
  kind: string;
  message: string;
  hint?: string | null;
  recoverable: boolean;
}

export class IpcError extends Error implements IpcErrorData {
  kind: string;
  hint?: string | null;
  recoverable: boolean;

  constructor({ kind, message, hint, recoverable }: IpcErrorData) {
    super(message);
    this.name = 'IpcError';
    this.kind = kind;
    this.hint = hint;
    this.recoverable = recoverable;
  }
}

function isErrorRecord(value: unknown): value is IpcErrorData {
  return (
    typeof value === 'object' &&
    value !== null &&
    'kind' in value &&
    'message' in value &&
    typeof (value as { kind: unknown }).kind === 'string'
  );
}

/** The message of anything thrown: an error's message, otherwise the value as text. */
export function messageOf(reason: unknown): string {
  return reason instanceof Error ? reason.message : String(reason);
}

export function toIpcError(reason: unknown): IpcError {
  if (reason instanceof IpcError) return reason;
  if (isErrorRecord(reason)) {
    const { kind, message, hint, recoverable } = reason;
    return new IpcError({ kind, message, hint, recoverable });
  }
  return new IpcError({ kind: 'unknown', message: messageOf(reason), hint: null, recoverable: false });
}

export async function invokeCommand<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return (await send(command, args)) as T;
  } catch (reason) {
    throw toIpcError(reason);
  }
}
