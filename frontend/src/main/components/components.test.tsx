import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { AddonIcon } from './AddonIcon';
import { CommitSlider } from './CommitSlider';
import { keyCaps } from './KeyCombo';
import { SettingsRow } from './Settings';
import { Switch } from './Switch';

describe('keyCaps', () => {
  it.each([
    ['Ctrl+Win', ['Strg', 'Super']],
    ['Ctrl+Shift+Space', ['Strg', 'Umschalt', 'Leertaste']],
    ['Alt++F4', ['Alt', 'F4']],
    [' PageUp + Left ', ['Bild ↑', '←']],
    ['Ctrl+Delete+Insert+Enter+Esc', ['Strg', 'Entf', 'Einfg', 'Eingabe', 'Esc']],
  ])('%s → %j', (combo, caps) => {
    expect(keyCaps(combo)).toEqual(caps);
  });
});

describe('SettingsRow', () => {
  it.each([
    ['nothing pending', {}, false],
    ['an empty pending note', { pending: '' }, true],
    ['a pending note', { pending: 'Gilt nach dem Neustart' }, true],
    ['dimmed', { dimmed: true }, true],
  ])('with %s is dimmed: %s', (_, props, dimmed) => {
    const { container } = render(<SettingsRow title="Zeile" {...props} />);
    expect(container.firstElementChild!.classList.contains('opacity-55')).toBe(dimmed);
  });
});

describe('CommitSlider', () => {
  it('reports only a changed value, on release', () => {
    const onCommit = vi.fn();
    render(<CommitSlider value={100} min={70} max={130} label="Grösse" onCommit={onCommit} />);
    const slider = screen.getByRole('slider', { name: 'Grösse' });
    fireEvent.change(slider, { target: { value: '110' } });
    expect(onCommit).not.toHaveBeenCalled();
    expect(screen.getByText('110')).toBeInTheDocument();
    fireEvent.pointerUp(slider);
    expect(onCommit).toHaveBeenCalledWith(110);
    onCommit.mockClear();
    fireEvent.change(slider, { target: { value: '100' } });
    fireEvent.blur(slider);
    expect(onCommit).not.toHaveBeenCalled();
  });
});

describe('Switch', () => {
  it('asks for the opposite value', async () => {
    const onChange = vi.fn();
    render(<Switch checked label="Animationen" onChange={onChange} />);
    const control = screen.getByRole('switch', { name: 'Animationen' });
    expect(control).toHaveAttribute('aria-checked', 'true');
    await userEvent.click(control);
    expect(onChange).toHaveBeenCalledWith(false);
  });
});

describe('AddonIcon', () => {
  it('masks the add-on icon, or falls back to the puzzle piece', () => {
    const { container, rerender } = render(<AddonIcon addon={{ iconData: 'data:image/svg+xml;base64,AAAA' }} />);
    expect(screen.getByTestId('addon-icon').getAttribute('style')).toContain('data:image/svg+xml;base64,AAAA');
    rerender(<AddonIcon addon={{ iconData: null }} />);
    expect(container.querySelector('svg.lucide-puzzle')).not.toBeNull();
  });
});
