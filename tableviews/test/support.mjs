// Shared helpers for the view's tests: fixtures, and playing client messages through the view.

import { readFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startView, receive } from '../holdem/view.js';

export const DATA = join(dirname(fileURLToPath(import.meta.url)), 'data');

// The messages of a script fixture (one per line; "#" comments and "!" host commands skipped).
export function fixture(name) {
  return readFileSync(join(DATA, name), 'utf8')
    .split('\n')
    .map((l) => l.trim())
    .filter((l) => l && !l.startsWith('#') && !l.startsWith('!'));
}

// Plays messages through a fresh view; returns the final state and, per message, what it sent.
export function play(messages, { now = 1_000_000, from } = {}) {
  let state = from || startView().state;
  const replies = [];
  for (const text of messages) {
    const r = receive(state, text, now);
    state = r.state;
    replies.push(r.out);
  }
  return { state, replies, sent: replies.flat() };
}

export function names(texts) {
  return texts.map((t) => /^<([A-Za-z_][\w.-]*)/.exec(t)[1]);
}
