// Keyboard play, the misclick guard, the bet presets and the live name of the player's hand.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  parseBindings, keyNameOf, actionOfKey, keysAllowed, hotkeyCommand, guardClick, confirmsAllIn, dueMessage, normalizeKey,
} from '../holdem/hotkeys.js';
import { allPresets, parsePreset } from '../holdem/presets.js';
import { bestHand, handName } from '../holdem/handname.js';
import { fixture, play } from './support.mjs';

// Mid-hand at a $1/$2 table: the player (seat 3) faces a $90 call with $462 behind; the pot
// after calling is $271.
const midhand = () => play(fixture('holdem-midhand.txt')).state;

test('pressed keys read as the client writes them, and find their action', () => {
  const rows = [
    ['a letter, whatever the case', { key: 'f', code: 'KeyF' }, 'F', 'fold'],
    ['a digit by its place, Shift or not', { key: '!', code: 'Digit1', shiftKey: true }, 'Shift+1', ''],
    ['a digit', { key: '2', code: 'Digit2' }, '2', 'preset2'],
    ['an arrow', { key: 'ArrowUp', code: 'ArrowUp' }, 'Up', 'sliderup'],
    ['a modifier and a letter', { key: 'F', code: 'KeyF', shiftKey: true }, 'Shift+F', 'checkfold'],
    ['a function key', { key: 'F5', code: 'F5' }, 'F5', ''],
    ['a bare modifier', { key: 'Shift', code: 'ShiftLeft', shiftKey: true }, '', ''],
  ];
  const bindings = parseBindings('');
  for (const [label, ev, name, action] of rows) {
    assert.equal(keyNameOf(ev), name, label);
    assert.equal(actionOfKey(bindings, name), action, label);
  }
});

test('bindings from the client replace the defaults; an emptied action has no key', () => {
  const b = parseBindings('fold=F1;raise=ctrl+r;allin=;nonsense=Q;check');
  assert.equal(b.fold, 'F1');
  assert.equal(b.raise, 'Ctrl+R');
  assert.equal(b.allin, '');
  assert.equal(b.call, 'C', 'unnamed actions keep their default');
  assert.equal(actionOfKey(b, 'F'), '', 'the old fold key is free');
  assert.equal(actionOfKey(b, 'A'), '');
  assert.equal(actionOfKey(b, 'Ctrl+R'), 'raise');
  assert.equal(normalizeKey('shift+ctrl+x'), 'Ctrl+Shift+X', 'modifiers in one order');
});

test('keys never act from a text box; buttons, checkboxes and the slider leave them working', () => {
  const rows = [
    ['nothing focused', null, true],
    ['the page', { tagName: 'BODY' }, true],
    ['the bet box', { tagName: 'INPUT', type: 'text' }, false],
    ['the chat line', { tagName: 'INPUT', type: '' }, false],
    ['the notes', { tagName: 'TEXTAREA' }, false],
    ['a choice list', { tagName: 'SELECT' }, false],
    ['a button', { tagName: 'BUTTON' }, true],
    ['the bet slider', { tagName: 'INPUT', type: 'range' }, true],
    ['an option checkbox', { tagName: 'INPUT', type: 'checkbox' }, true],
  ];
  for (const [label, el, allowed] of rows) assert.equal(keysAllowed(el), allowed, label);
});

test('each action key turns into the decision it names, only when the server offers it', () => {
  const state = midhand();
  const rows = [
    ['fold', 'fold', 15000, { kind: 'act', type: 'fold', amount: 0, allIn: false }],
    ['check is not offered', 'check', 15000, null],
    ['call', 'call', 15000, { kind: 'act', type: 'call', amount: 9000, allIn: false }],
    ['raise with the slider amount', 'raise', 20000, { kind: 'act', type: 'raise', amount: 20000, allIn: false }],
    ['bet means the raise when a raise is offered', 'bet', 20000, { kind: 'act', type: 'raise', amount: 20000, allIn: false }],
    ['all-in', 'allin', 15000, { kind: 'act', type: 'raise', amount: 46200, allIn: true }],
    ['½ pot', 'preset1', 15000, { kind: 'act', type: 'raise', amount: 22500, allIn: false }],
    ['⅔ pot', 'preset2', 15000, { kind: 'act', type: 'raise', amount: 27000, allIn: false }],
    ['pot', 'preset3', 15000, { kind: 'act', type: 'raise', amount: 36100, allIn: false }],
    ['all-in preset', 'preset4', 15000, { kind: 'act', type: 'raise', amount: 46200, allIn: true }],
    ['slider up a big blind', 'sliderup', 15000, { kind: 'slider', value: 15200 }],
    ['slider down stops at the least raise', 'sliderdown', 15000, { kind: 'slider', value: 15000 }],
    ['pre-actions only while waiting', 'callany', 15000, null],
    ['next table', 'nexttable', 15000, { kind: 'nexttable' }],
  ];
  for (const [label, action, bet, expected] of rows) assert.deepEqual(hotkeyCommand(state, action, bet), expected, label);
});

test('keys do nothing when the player is not to act', () => {
  const state = midhand();
  state.table.turn.acted = true;
  for (const action of ['fold', 'call', 'raise', 'allin', 'preset2', 'sliderup']) assert.equal(hotkeyCommand(state, action, 15000), null, action);
  const watching = midhand();
  watching.user = { id: 999, login: 'someone' };
  assert.equal(hotkeyCommand(watching, 'fold', 0), null, 'a watcher has no seat to act from');
});

test('the misclick guard ignores a second click on another action button within 300 ms', () => {
  const rows = [
    ['first click', null, 'call', 1000, true],
    ['another button 299 ms later', { button: 'call', at: 1000 }, 'fold', 1299, false],
    ['another button 300 ms later', { button: 'call', at: 1000 }, 'fold', 1300, true],
    ['the same button again', { button: 'call', at: 1000 }, 'call', 1050, true],
  ];
  for (const [label, last, button, now, ok] of rows) assert.equal(guardClick(last, button, now).ok, ok, label);
  // An ignored click does not move the guard's memory, so a third click counts from the first.
  const ignored = guardClick({ button: 'call', at: 1000 }, 'fold', 1200);
  assert.deepEqual(ignored.last, { button: 'call', at: 1000 });
});

test('a one-click all-in asks first unless the player switched the question off', () => {
  const allIn = { kind: 'act', type: 'raise', amount: 46200, allIn: true };
  assert.equal(confirmsAllIn({}, allIn), true, 'asks by default');
  assert.equal(confirmsAllIn({ ConfirmAllIn: '1' }, allIn), true);
  assert.equal(confirmsAllIn({ ConfirmAllIn: '0' }, allIn), false);
  assert.equal(confirmsAllIn({}, { ...allIn, allIn: false }), false, 'no question for less than the stack');
});

test('the client hears when the table starts and stops waiting for the player', () => {
  const state = midhand();
  assert.deepEqual(dueMessage(false, state), { due: true, text: '<actiondue value="1"/>' });
  assert.deepEqual(dueMessage(true, state), { due: true, text: '' });
  state.table.turn.acted = true;
  assert.deepEqual(dueMessage(true, state), { due: false, text: '<actiondue value="0"/>' });
});

test('the player\'s own presets: a share of the pot or big blinds; nonsense is left out', () => {
  const rows = [
    ['percent', '75%', { pot: 0.75 }],
    ['big blinds', '3bb', { bb: 3 }],
    ['big blinds, spaced and in capitals', '2.5 BB', { bb: 2.5 }],
    ['no unit', '75', null],
    ['zero', '0%', null],
    ['text', 'lots', null],
  ];
  for (const [label, text, expected] of rows) assert.deepEqual(parsePreset(text), expected, label);
  const state = midhand();
  const t = state.table;
  const presets = allPresets(t, t.turn, { BetPreset1: '10bb', BetPreset2: 'lots' });
  assert.deepEqual(presets.map((p) => p.key), ['half', 'twothirds', 'pot', 'allin', 'custom1']);
  assert.equal(presets.find((p) => p.key === 'custom1').amount, 15000, '10 big blinds is below the least raise');
  assert.equal(allPresets(t, t.turn, { BetPreset1: '100bb' }).find((p) => p.key === 'custom1').amount, 20000);
});

test('the live hand name', () => {
  const rows = [
    ['high card pre-flop', ['Ah', '7c'], [], 'holdem', 'High card, ace'],
    ['pocket pair', ['Ks', 'Kd'], [], 'holdem', 'Pair of kings'],
    ['two pair, kings and sevens', ['Kh', '7d'], ['Kc', '7s', '2d'], 'holdem', 'Two pair, kings and sevens'],
    ['three of a kind', ['Qh', 'Qd'], ['Qc', '7s', '2d'], 'holdem', 'Three of a kind, queens'],
    ['wheel straight', ['Ah', '2d'], ['3c', '4s', '5d', 'Kd'], 'holdem', 'Straight, five high'],
    ['broadway straight', ['Ah', 'Kd'], ['Qc', 'Js', 'Td'], 'holdem', 'Straight, ace high'],
    ['flush', ['Ah', '9h'], ['2h', '5h', 'Jh', 'Kd'], 'holdem', 'Flush, ace high'],
    ['full house, best of two trips', ['9h', '9d'], ['9c', '4s', '4d', '4h', 'Kd'], 'holdem', 'Full house, nines full of fours'],
    ['four of a kind', ['8h', '8d'], ['8c', '8s', '2d'], 'holdem', 'Four of a kind, eights'],
    ['straight flush', ['5s', '6s'], ['7s', '8s', '9s', 'Ad'], 'holdem', 'Straight flush, nine high'],
    ['royal flush', ['As', 'Ks'], ['Qs', 'Js', 'Ts'], 'holdem', 'Royal flush'],
    ['omaha uses exactly two hole cards', ['Ah', 'Kh', '2c', '3d'], ['Qh', 'Jh', '9s'], 'omaha', 'High card, ace'],
    ['omaha: one heart in hand makes no flush with four on the board', ['Ah', '2c', '3d', '4d'], ['Kh', 'Qh', 'Jh', '9h', '6s'], 'omaha', 'High card, ace'],
    ['omaha: two hole cards and three of the board', ['Ah', '2c', '3d', '9d'], ['4h', '5h', 'Jh', '9h', '6s'], 'omaha', 'Straight, six high'],
    ['stud, any five of seven', ['Ah', 'Ad', 'Kc', 'Ks', '2d', '3h', '4c'], [], 'stud', 'Two pair, aces and kings'],
    ['face-down cards are not counted', ['xx', 'xx'], [], 'holdem', ''],
  ];
  for (const [label, hole, board, game, expected] of rows) assert.equal(handName(bestHand(hole, board, game)), expected, label);
});
