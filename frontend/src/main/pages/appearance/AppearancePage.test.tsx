import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeBackend, settle, startStore } from '../../../../tests/fake';
import { appStore } from '../../../lib/appStore';
import type { SessionState } from '../../../lib/types';
import { AppearancePage } from './AppearancePage';
import { nextPreviewState } from './preview';

afterEach(() => vi.useRealTimers());

describe('nextPreviewState', () => {
  it.each<[SessionState, SessionState | null]>([
    ['processing', 'post_processing'],
    ['post_processing', 'inserting'],
    ['inserting', 'recording'],
    ['recording', null],
    ['idle', null],
  ])('%s → %s', (state, next) => expect(nextPreviewState(state)).toBe(next));
});

describe('AppearancePage', () => {
  it('turns the descriptions to the side texts at a side position', async () => {
    fakeBackend();
    await startStore();
    render(<AppearancePage />);
    await userEvent.click(screen.getByRole('radio', { name: 'Mitte rechts' }));
    await settle();
    expect(appStore.getState().settings!.appearance.barPosition).toBe('middle_right');
    expect(screen.getByText('Seitlich in der Mitte steht die Leiste hochkant am Rand')).toBeInTheDocument();
    expect(screen.getByText(/Seitlich ist die Leiste immer kompakt/)).toBeInTheDocument();
  });

  it('runs the preview through its steps after "Fertig"', async () => {
    fakeBackend();
    await startStore();
    vi.useFakeTimers();
    render(<AppearancePage />);
    const stage = () => screen.getAllByRole('button', { name: 'Fertig' })[0];
    act(() => stage().click());
    expect(screen.getByText('Transkribiere …')).toBeInTheDocument();
    act(() => void vi.advanceTimersByTime(1800));
    expect(screen.getByText('Verfeinere …')).toBeInTheDocument();
    act(() => void vi.advanceTimersByTime(1800));
    expect(screen.getByText('Füge ein …')).toBeInTheDocument();
    act(() => void vi.advanceTimersByTime(1800));
    expect(screen.getAllByText('Höre zu').length).toBeGreaterThan(0);
  });
});
