// The player's requests that are not betting decisions.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { perform } from '../holdem/intents.js';
import { receive } from '../holdem/view.js';
import { play } from './support.mjs';

const TABLE = '<gaaction><procinit game="holdem" seats="6" currency="2" sign="$" sb="1" bb="2" minbuyin="40" maxbuyin="200" handid="31"><seat n="1" userid="7" name="a" stack="50"/></procinit></gaaction>';
const LOGGED = '<logged userid="40" userlogin="me"/>';

test('sitting down: login first, then buy-in within the limits and the balance', () => {
  const out = (s, intent, args) => perform(s, intent, args).out;
  const loggedOut = play([TABLE]).state;
  assert.deepEqual(out(loggedOut, 'openBuyIn', { seat: 2 }), ['<login/>']);

  const s = play([LOGGED, TABLE, '<getuserbalance id="2" value="150.0000" reserved="0" sign="$"/>']).state;
  assert.deepEqual(out(s, 'openBuyIn', { seat: 1 }), [], 'taken seat');
  assert.deepEqual(out(s, 'openBuyIn', { seat: 7 }), [], 'no such seat');
  const open = perform(s, 'openBuyIn', { seat: 2 });
  assert.deepEqual(open.out, ['<getuserbalance id="2"/>']);
  assert.deepEqual(open.state.buyIn, { seat: 2, amount: 15000, pending: false });
  const rows = [
    ['below the minimum', 3900, []],
    ['above the maximum', 20100, []],
    ['above the balance', 16000, []],
    ['inside', 10050, ['<gaaction><sit seat="2" amount="100.50" waitbb="1" autopost="1"/></gaaction>']],
  ];
  for (const [label, amount, expected] of rows) assert.deepEqual(out(open.state, 'sit', { amount }), expected, label);
  const sat = perform(open.state, 'sit', { amount: 4000 });
  assert.deepEqual(perform(sat.state, 'sit', { amount: 4000 }).out, [], 'a second click while waiting');
  const seated = receive(sat.state, '<gaaction><sit seat="2" userid="40" name="me" stack="40"/></gaaction>');
  assert.ok(seated.out.includes('<sitdown/>'));
  assert.equal(seated.state.buyIn, null);
  assert.deepEqual(out(seated.state, 'openBuyIn', { seat: 3 }), [], 'already seated');
  assert.deepEqual(out(seated.state, 'sitOut', { value: true }), ['<gaaction><sitout value="1"/></gaaction>']);
  assert.deepEqual(out(seated.state, 'stand'), ['<gaaction><stand/></gaaction>']);
});

test('notes: fetched once, edits saved each time and shown at once', () => {
  const s = play([LOGGED, TABLE]).state;
  const opened = perform(s, 'openNotes', { userid: 7 });
  assert.deepEqual(opened.out, ['<getnotes foruserid="7"/>']);
  assert.equal(opened.state.notesEditor.loading, true);
  const filled = receive(opened.state, '<getnotes foruserid="7" notes="limps &amp; folds"/>').state;
  assert.equal(filled.notesEditor.text, 'limps & folds');
  assert.equal(filled.notesEditor.loading, false);
  const edited = perform(filled, 'editNotes', { text: 'limps, folds to 3-bets' });
  assert.deepEqual(edited.out, ['<savenotes foruserid="7" notes="limps, folds to 3-bets"/>']);
  const closed = perform(edited.state, 'closeNotes').state;
  assert.deepEqual(perform(closed, 'openNotes', { userid: 7 }).out, [], 'cached');
  // Notes another table saved meanwhile do not overwrite what the player is typing.
  const typing = perform(perform(closed, 'openNotes', { userid: 7 }).state, 'editNotes', { text: 'mine' }).state;
  assert.equal(receive(typing, '<getnotes foruserid="7" notes="theirs"/>').state.notesEditor.text, 'mine');
});

test('notes: the editor takes text before the stored notes arrive, and labels travel with them', () => {
  const s = play([LOGGED, TABLE]).state;
  const opened = perform(s, 'openNotes', { userid: 7 }).state;
  assert.equal(opened.notesEditor.loading, true);
  const typed = perform(opened, 'editNotes', { text: 'calls light' });
  assert.deepEqual(typed.out, ['<savenotes foruserid="7" notes="calls light"/>'], 'typing is never held back');
  const PALETTE = '<label id="1" name="Red" color="#e04848"/><label id="2" name="Fish" color="#f08c2c"/>';
  const stored = receive(typed.state, `<getnotes foruserid="7" notes="limps" label="0" color="">${PALETTE}</getnotes>`).state;
  assert.equal(stored.notesEditor.text, 'limps\ncalls light', 'the stored notes come first, nothing typed is lost');
  assert.equal(stored.notesEditor.loading, false);
  const labelled = perform(stored, 'setNoteLabel', { label: 2 });
  assert.deepEqual(labelled.out, ['<savenotes foruserid="7" notes="limps&#10;calls light" label="2"/>']);
  assert.deepEqual(labelled.state.noteLabels[7], { label: 2, color: '#f08c2c' });
  assert.equal(perform(labelled.state, 'setNoteLabel', { label: 2 }).state.notesEditor.label, 0, 'a second click takes it off');
  assert.deepEqual(perform(labelled.state, 'renameNoteLabel', { label: 2, name: ' Calling station ' }).out,
    ['<notelabel id="2" name="Calling station"/>']);
  // Another table's change of the label reaches this one; a colour that is not a colour is ignored.
  const relabelled = receive(labelled.state, '<getnotes foruserid="7" notes="x" label="1" color="#e04848"/>').state;
  assert.deepEqual(relabelled.noteLabels[7], { label: 1, color: '#e04848' });
  const bad = receive(relabelled, '<getnotes foruserid="7" notes="x" label="1" color="red;background:url(x)"/>').state;
  assert.equal(bad.noteLabels[7], undefined);
});

test('chat: only when allowed, cleaned and bounded', () => {
  const s = play([LOGGED, TABLE]).state;
  assert.deepEqual(perform(s, 'chat', { text: 'hi' }).out, [], 'chat not allowed');
  const allowed = receive(s, '<chatstate allow="1"/>').state;
  assert.deepEqual(perform(allowed, 'chat', { text: '  gl\nall  ' }).out, ['<gaaction><chat text="gl all"/></gaaction>']);
  assert.deepEqual(perform(allowed, 'chat', { text: '   ' }).out, []);
  const long = perform(allowed, 'chat', { text: 'x'.repeat(500) }).out[0];
  assert.ok(long.includes(`text="${'x'.repeat(200)}"`));
  const off = receive(allowed, '<options><option name="ChatMode" value="0"/></options>').state;
  assert.deepEqual(perform(off, 'chat', { text: 'hi' }).out, []);
});

test('menu requests reach the client with their attributes', () => {
  const s = play([LOGGED, TABLE]).state;
  const rows = [
    ['setOption', { name: 'EnableSounds', value: '0' }, '<options><option name="EnableSounds" value="0"/></options>'],
    ['showStats', {}, '<gamestats name="show" pokertype="1"/>'],
    ['handHistory', {}, '<handhistory handid="31"/>'],
    ['record', {}, '<record handid="31"/>'],
    ['showAllIns', {}, '<allins action="show"/>'],
    ['resetAllIns', {}, '<allins action="reset"/>'],
    ['autoRebuy', { value: true }, '<autorebuy value="1"/>'],
    ['addOn', {}, '<addon/>'],
    ['waitingList', {}, '<waitinglist/>'],
    ['viewLobby', {}, '<viewlobby/>'],
    ['viewCashier', {}, '<viewcashier/>'],
    ['help', {}, '<help/>'],
    ['leave', {}, '<gaaction><procleave/></gaaction>'],
  ];
  for (const [intent, args, expected] of rows) assert.equal(perform(s, intent, args).out[0], expected, intent);
  assert.equal(perform(s, 'setOption', { name: 'EnableSounds', value: '0' }).state.options.EnableSounds, '0');
  assert.deepEqual(perform(s, 'leave').out, ['<gaaction><procleave/></gaaction>', '<gamefinished/>']);
});

test('a tournament seat cannot be taken or left from the view; a balance in another currency is not used', () => {
  const tourney = TABLE.replace('handid="31"', 'handid="31" tournament="1"').replace('userid="7"', 'userid="40"');
  const s = play([LOGGED, tourney]).state;
  assert.deepEqual(perform(s, 'stand').out, []);
  assert.deepEqual(perform(s, 'sitOut', { value: true }).out, ['<gaaction><sitout value="1"/></gaaction>']);
  const watcher = play(['<logged userid="41" userlogin="w"/>', tourney]).state;
  assert.deepEqual(perform(watcher, 'openBuyIn', { seat: 2 }).out, []);
  // Only the table's own currency limits the buy-in.
  const other = play([LOGGED, TABLE, '<getuserbalance id="1" value="5.0000" reserved="0" sign="$"/>']).state;
  const open = perform(other, 'openBuyIn', { seat: 2 });
  assert.equal(open.state.buyIn.amount, 20000);
  assert.deepEqual(perform(open.state, 'sit', { amount: 20000 }).out, ['<gaaction><sit seat="2" amount="200" waitbb="1" autopost="1"/></gaaction>']);
});
