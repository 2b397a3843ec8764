// The player's decisions: buttons, bet slider limits, presets, and what reaches the server.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { betLimits, betPresets, actionButtons, clampBet, sliderStep, potTotal, betCaption } from '../holdem/betting.js';
import { perform } from '../holdem/intents.js';
import { receive } from '../holdem/view.js';
import { fixture, play } from './support.mjs';

function table(seats, extra = {}) {
  const seatMap = {};
  for (const [n, stack, bet] of seats) seatMap[n] = { n, stack, bet };
  return { seatMap, pots: [], sb: 100, bb: 200, smallbet: 200, ante: 0, limit: 'nl', ...extra };
}

test('slider limits follow the server and never exceed the stack', () => {
  const rows = [
    ['server range inside the stack', table([[1, 10000, 0]]), { seat: 1, minbet: 400, maxbet: 6000 }, { min: 400, max: 6000, fixed: false }],
    ['server max above the stack', table([[1, 3000, 200]]), { seat: 1, minbet: 400, maxbet: 9000 }, { min: 400, max: 3200, fixed: false }],
    ['short stack can only go all-in', table([[1, 150, 0]]), { seat: 1, minbet: 400, maxbet: 9000 }, { min: 150, max: 150, fixed: true }],
    ['fixed limit', table([[1, 10000, 0]], { limit: 'fl' }), { seat: 1, minbet: 400, maxbet: 400 }, { min: 400, max: 400, fixed: true }],
    ['no max given means the stack', table([[1, 5000, 100]]), { seat: 1, minbet: 300, maxbet: 0 }, { min: 300, max: 5100, fixed: false }],
  ];
  for (const [label, t, turn, expected] of rows) assert.deepEqual(betLimits(t, turn), expected, label);
});

test('amounts snap to the step and stay inside the limits', () => {
  const limits = { min: 400, max: 5000 };
  assert.equal(clampBet(1234, limits, 100), 1200);
  assert.equal(clampBet(10, limits, 100), 400);
  assert.equal(clampBet(99999, limits, 100), 5000);
  assert.equal(clampBet(NaN, limits, 100), 400);
  assert.equal(sliderStep(table([], { sb: 25, bb: 50, smallbet: 50 })), 1);
  assert.equal(sliderStep(table([])), 100);
});

test('presets: half pot and pot raise include the call, all-in is the stack', () => {
  // Pot 18100 in the middle (pots + bets), facing a 9000 call with 46200 behind.
  const { state } = play(fixture('holdem-midhand.txt'));
  const t = state.table;
  assert.equal(potTotal(t), 18100);
  const presets = Object.fromEntries(betPresets(t, t.turn).map((p) => [p.key, p.amount]));
  assert.deepEqual(presets, { half: 9000 + 13500, pot: 9000 + 27100, allin: 46200 });
  // With a short stack every preset stops at all-in.
  t.seatMap[3].stack = 20000;
  assert.deepEqual(betPresets(t, t.turn).map((p) => p.amount), [20000, 20000, 20000]);
});

test('buttons name the amounts; a call of the whole stack is an all-in and leaves no raise', () => {
  const t = table([[1, 500, 0]], { sign: '$' });
  const b = actionButtons(t, { seat: 1, call: 800, minbet: 1600, maxbet: 9000, options: ['fold', 'call', 'raise'] });
  assert.deepEqual(b.map((x) => x.label), ['Fold', 'All-in $5.00']);
  const deep = table([[1, 50000, 0]], { sign: '$' });
  assert.deepEqual(actionButtons(deep, { seat: 1, call: 800, minbet: 1600, maxbet: 9000, options: ['fold', 'call', 'raise'] }).map((x) => x.label), ['Fold', 'Call $8.00', 'Raise to']);
  const fl = table([[1, 10000, 0]], { limit: 'fl', sign: '$' });
  assert.deepEqual(actionButtons(fl, { seat: 1, call: 0, minbet: 400, maxbet: 400, options: ['check', 'bet'] }).map((x) => x.label), ['Check', 'Bet $4.00']);
  const stud = table([[1, 10000, 0]], { stud: true, sign: '$' });
  assert.deepEqual(actionButtons(stud, { seat: 1, bringin: 50, minbet: 200, maxbet: 200, options: ['bringin', 'bet'] }).map((x) => x.label), ['Bring-in $0.50', 'Complete $2.00']);
  assert.equal(betCaption({ label: 'Raise to', allInAt: 5000 }, 5000, t), 'All-in $50.00');
  assert.equal(betCaption({ label: 'Raise to', allInAt: 5000 }, 1500, t), 'Raise to $15.00');
  // Play chips are whole chips.
  const play = table([[1, 50000, 0]], { sign: '', chipunit: 100 });
  assert.deepEqual(actionButtons(play, { seat: 1, call: 800, minbet: 1600, maxbet: 9000, options: ['fold', 'call', 'raise'] }).map((x) => x.label), ['Fold', 'Call 8', 'Raise to']);
  assert.equal(betCaption({ label: 'Raise to', allInAt: 500000 }, 123400, play), 'Raise to 1,234');
});

test('a decision is sent once, only on the player\'s turn, only when offered, inside the limits', () => {
  const { state } = play(fixture('holdem-midhand.txt'));
  const rows = [
    ['call', { type: 'call' }, ['<gaaction><act type="call"/></gaaction>']],
    ['raise clamped to the maximum', { type: 'raise', amount: 999999 }, ['<gaaction><act type="raise" amount="462"/></gaaction>']],
    ['raise below the minimum', { type: 'raise', amount: 100 }, ['<gaaction><act type="raise" amount="150"/></gaaction>']],
    ['check not offered', { type: 'check' }, []],
    ['bet not offered', { type: 'bet', amount: 20000 }, []],
  ];
  for (const [label, args, expected] of rows) assert.deepEqual(perform(state, 'act', args).out, expected, label);
  const once = perform(state, 'act', { type: 'fold' });
  assert.deepEqual(perform(once.state, 'act', { type: 'fold' }).out, [], 'second click');
  // An error from the server gives the decision back.
  const again = receive(once.state, '<gaaction><error text="Try again"/></gaaction>').state;
  assert.equal(perform(again, 'act', { type: 'fold' }).out.length, 1);
  // Not the player's turn, or the connection is down.
  const other = structuredClone(state);
  other.table.turn.seat = 5;
  assert.deepEqual(perform(other, 'act', { type: 'fold' }).out, []);
  const offline = receive(state, '<connection state="disconnected"/>').state;
  assert.deepEqual(perform(offline, 'act', { type: 'fold' }).out, []);
});

test('a decision chosen before the turn is used once, in the form the turn allows', () => {
  const msgs = fixture('holdem-midhand.txt');
  const waiting = play(msgs.slice(0, -1)).state;
  const rows = [
    ['check/fold facing a bet folds', 'checkfold', 'fold call raise', '<gaaction><act type="fold"/></gaaction>'],
    ['check/fold with nothing to call checks', 'checkfold', 'check bet', '<gaaction><act type="check"/></gaaction>'],
    ['check facing a bet waits for the player', 'check', 'fold call raise', null],
    ['call any calls', 'callany', 'fold call raise', '<gaaction><act type="call"/></gaaction>'],
    ['call any with nothing to call checks', 'callany', 'check bet', '<gaaction><act type="check"/></gaaction>'],
  ];
  for (const [label, kind, options, expected] of rows) {
    const chosen = perform(waiting, 'setPreAction', { kind }).state;
    assert.equal(chosen.preAction, kind, label);
    const r = receive(chosen, `<gaaction><turn seat="3" time="20" call="90" minbet="150" maxbet="462" options="${options}"/></gaaction>`);
    const acts = r.out.filter((t) => t.includes('<act '));
    assert.deepEqual(acts, expected ? [expected] : [], label);
    assert.equal(r.state.preAction, null, `${label}: used once`);
    assert.equal(r.state.table.turn.acted, !!expected, label);
  }
  // Choosing the same again clears it; a new hand clears it too.
  const twice = perform(perform(waiting, 'setPreAction', { kind: 'callany' }).state, 'setPreAction', { kind: 'callany' }).state;
  assert.equal(twice.preAction, null);
  const chosen = perform(waiting, 'setPreAction', { kind: 'callany' }).state;
  const next = receive(chosen, '<gaaction><handstart handid="7782" dealer="2"><player seat="3" stack="100"/></handstart></gaaction>').state;
  assert.equal(next.preAction, null);
  // Not offered on the player's own turn, nor once the betting is over.
  const myTurn = play(msgs).state;
  assert.equal(perform(myTurn, 'setPreAction', { kind: 'check' }).state.preAction, null);
  const showdown = receive(waiting, '<gaaction><street name="showdown"/></gaaction>').state;
  assert.equal(perform(showdown, 'setPreAction', { kind: 'check' }).state.preAction, null, 'no betting left');
});
