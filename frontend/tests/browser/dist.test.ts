// The built files are the ones the program embeds: the files, the entry
// pages' scripts, preloads and style sheets, and which module imports which.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { DIST } from './harness';

const ENTRY_PAGES = ['index.html', 'voicebar.html', 'bearbeiten.html'];

// "assets/main-CHbMU3r_.js" → "main.js": the name without the content hash.
const withoutHash = (file: string) => file.replace(/^assets\//, '').replace(/-[A-Za-z0-9_-]{8}(\.\w+)$/, '$1');

const assets = readdirSync(join(DIST, 'assets')).map((file) => `assets/${file}`);
const built = [...readdirSync(DIST).filter((file) => file.endsWith('.html')), ...assets];

function referenced(html: string, pattern: RegExp): string[] {
  return [...html.matchAll(pattern)].map((match) => withoutHash(match[1].replace(/^\//, ''))).sort();
}

describe('the built pages', () => {
  it('are the thirteen files of the embedded table, each asset named by its content', () => {
    expect(built.map(withoutHash).sort()).toEqual(
      [
        'index.html',
        'voicebar.html',
        'bearbeiten.html',
        'main.js',
        'jsx-runtime.js',
        'globals.js',
        'bar.js',
        'voicebar.js',
        'bearbeiten.js',
        'globals.css',
        'voicebar.css',
        'bearbeiten.css',
        'logo.png',
      ].sort(),
    );
    for (const asset of assets) expect(asset, asset).toMatch(/-[A-Za-z0-9_-]{8}\.\w+$/);
  });

  it.each([
    ['index.html', 'main.js', ['bar.js', 'globals.js', 'jsx-runtime.js'], ['globals.css']],
    ['voicebar.html', 'voicebar.js', ['bar.js', 'jsx-runtime.js'], ['voicebar.css']],
    ['bearbeiten.html', 'bearbeiten.js', ['globals.js', 'jsx-runtime.js'], ['bearbeiten.css', 'globals.css']],
  ])('%s loads its script, preloads its shared modules and links its style sheets', (page, script, preloads, sheets) => {
    const html = readFileSync(join(DIST, page), 'utf8');
    expect(html).toMatch(/<html lang="de" class="dark">/);
    expect(html).toContain('<title>Zarvo Dedev</title>');
    expect(referenced(html, /<script type="module" crossorigin src="([^"]+)"/g)).toEqual([script]);
    expect(referenced(html, /<link rel="modulepreload" crossorigin href="([^"]+)"/g)).toEqual(preloads);
    expect(referenced(html, /<link rel="stylesheet" crossorigin href="([^"]+)"/g)).toEqual(sheets);
    // No inline script or style: the policy's hash lists stay empty.
    expect(html).not.toMatch(/<script(?![^>]*\bsrc=)[^>]*>/);
    expect(html).not.toMatch(/<style|\sstyle="/);
  });

  it('import one another as the table says', () => {
    const imports = Object.fromEntries(
      assets
        .filter((asset) => asset.endsWith('.js'))
        .map((asset) => {
          const code = readFileSync(join(DIST, asset), 'utf8');
          const named = [...code.matchAll(/(?:from|import)\s*["']\.\/([^"']+\.js)["']/g)].map((m) => withoutHash(m[1]));
          return [withoutHash(asset), [...new Set(named)].sort()];
        }),
    );
    expect(imports).toEqual({
      'main.js': ['bar.js', 'globals.js', 'jsx-runtime.js'],
      'voicebar.js': ['bar.js', 'jsx-runtime.js'],
      'bearbeiten.js': ['globals.js', 'jsx-runtime.js'],
      'bar.js': ['jsx-runtime.js'],
      'globals.js': ['jsx-runtime.js'],
      'jsx-runtime.js': [],
    });
    expect(ENTRY_PAGES.every((page) => built.includes(page))).toBe(true);
  });
});
