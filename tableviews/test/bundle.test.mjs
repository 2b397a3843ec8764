// The page loads the bundled table.js; it must match the modules it is built from.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';
import { bundle } from '../tools/bundle.mjs';

const VIEW = join(dirname(fileURLToPath(import.meta.url)), '..', 'holdem');

test('table.js is the current bundle of the view\'s modules', () => {
  const fresh = bundle(VIEW);
  assert.equal(readFileSync(join(VIEW, 'table.js'), 'utf8'), fresh, 'run: node tableviews/tools/bundle.mjs holdem');
  assert.doesNotThrow(() => new vm.Script(fresh));
});

test('the page loads only its own files, by plain names', () => {
  const html = readFileSync(join(VIEW, 'index.html'), 'utf8');
  const refs = [...html.matchAll(/(?:src|href)="([^"]+)"/g)].map((m) => m[1]);
  assert.deepEqual(refs.sort(), ['table.css', 'table.js']);
  assert.match(html, /connect-src 'none'/);
});
