// The fixed message set between the client and the view.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startView, receive, replayStep } from '../holdem/view.js';
import { perform } from '../holdem/intents.js';
import { parseXml } from '../holdem/xml.js';
import { fixture, play, names } from './support.mjs';

const PROCINIT = '<gaaction processid="5"><procinit game="holdem" pokertype="1" limit="nl" seats="6" name="T" currency="2" sign="$" sb="1" bb="2" minbuyin="40" maxbuyin="200" handid="0"><seat n="1" userid="7" name="a" stack="50" state="waiting" avatar="3"/><seat n="2" userid="8" name="b" stack="60" state="waiting" avatar="0"/></procinit></gaaction>';
const LOGGED = '<logged userid="40" userlogin="me"/>';

test('the view opens with "loaded" and its size before anything else', () => {
  const { out } = startView();
  assert.equal(out.length, 1);
  const el = parseXml(out[0]);
  assert.equal(el.name, 'loaded');
  assert.deepEqual({ w: el.attrs.width, h: el.attrs.height }, { w: '784', h: '552' });
  assert.ok(el.attrs.version);
});

const EVERY_MESSAGE = [
  ['init', '<init processid="5" processname="T" subcategoryname="S" rhand="0" sessionid="x"/>'],
  ['options', '<options><option name="EnableSounds" value="0"/></options>'],
  ['logged', LOGGED],
  ['chat state', '<chatstate allow="1"/>'],
  ['balance', '<getuserbalance id="2" value="10.0000" reserved="0" sign="$"/>'],
  ['window state', '<windowstate active="0"/>'],
  ['connection', '<connection state="disconnected"/>'],
  ['change table', '<changetable newprocessid="9" processname="U" reason="Table balancing"/>'],
  ['close request', '<gamefinished/>'],
  ['tournament start', '<tournamentstart duration="60"/>'],
  ['break', '<breakstart duration="300"/>'],
  ['picture', '<getavatarlogo userid="7" path="C:\\Poker\\Files\\7.jpg"/>'],
  ['waiting-list status', '<waitingliststatus value="1" sitallowed="0"/>'],
  ['notes', '<getnotes foruserid="7" notes="tight"/>'],
  ['game action', PROCINIT],
  ['unknown message', '<somethingnew a="1"/>'],
  ['malformed text', '<init processid="5"'],
  ['empty text', ''],
  ['game action with unknown child', '<gaaction processid="5"><nosuchevent/></gaaction>'],
  ['game action with absurd numbers', '<gaaction processid="5"><action seat="99999999999" type="bet" amount="1e309"/></gaaction>'],
];

test('every message from the client is answered with one "readytoreceive", last', () => {
  for (const [label, text] of EVERY_MESSAGE) {
    const { out } = receive(startView().state, text);
    assert.equal(out.filter((t) => t === '<readytoreceive/>').length, 1, label);
    assert.equal(out[out.length - 1], '<readytoreceive/>', label);
  }
});

test('a message that cannot be read leaves the state as it was', () => {
  const { state } = play([LOGGED, PROCINIT]);
  const r = receive(state, '<gaaction><sit seat="3" userid="9"</gaaction>');
  assert.deepEqual(r.state, state);
  assert.deepEqual(r.out, ['<readytoreceive/>']);
});

test('the close request leaves a live table once and finishes', () => {
  const { state } = play([LOGGED, PROCINIT]);
  const first = receive(state, '<gamefinished/>');
  assert.deepEqual(first.out, ['<gaaction><procleave/></gaaction>', '<gamefinished/>', '<readytoreceive/>']);
  const again = receive(first.state, '<gamefinished/>');
  assert.deepEqual(again.out, ['<readytoreceive/>']);
});

test('the server closing the table finishes with its reason', () => {
  const { state } = play([PROCINIT]);
  const r = receive(state, '<gaaction processid="5"><procclose reason="Wrong table password."/></gaaction>');
  assert.deepEqual(r.out, ['<gamefinished reason="Wrong table password."/>', '<readytoreceive/>']);
});

test('the first snapshot starts the game, asks for the balance, waiting-list status, pictures and notes', () => {
  const first = play([LOGGED, PROCINIT]);
  assert.deepEqual(first.replies[1], [
    '<gamestarted/>',
    '<getuserbalance id="2"/>',
    '<waitingliststatus/>',
    '<getavatarlogo userid="7" version="3"/>',
    // The notes of the other players, once each, for the labels on their seats.
    '<getnotes foruserid="7"/>',
    '<getnotes foruserid="8"/>',
    // The HUD figures of the other players seated.
    '<gethud><player name="a"/><player name="b"/></gethud>',
    '<readytoreceive/>',
  ]);
  // A later snapshot (after a reconnection) neither restarts the game nor asks for pictures again.
  const again = receive(first.state, PROCINIT.replace(/procinit/g, 'procstate'));
  assert.deepEqual(names(again.out), ['getuserbalance', 'waitingliststatus', 'readytoreceive']);
});

test('coming back after a lost connection asks the server for a fresh snapshot', () => {
  const { state, replies } = play([PROCINIT, '<connection state="connected"/>', '<connection state="disconnected"/>', '<connection state="connected"/>']);
  assert.deepEqual(replies[1], ['<readytoreceive/>']);
  assert.deepEqual(replies[2], ['<readytoreceive/>']);
  assert.deepEqual(replies[3], ['<gaaction><procstate/></gaaction>', '<readytoreceive/>']);
  assert.equal(state.connected, true);
});

test('client messages update what the view knows', () => {
  const { state } = play([
    '<init processid="5" processname="Aurora" subcategoryname="NL" rhand="0" sessionid="s"><logo filename="logo_a.png"/><logo filename="../evil.png"/><logo filename="C:\\x\\logo.png"/><logo filename="logo_b.svg"/></init>',
    '<options><option name="Use4ColorsDeck" value="1"/><option name="ChatMode" value="1"/></options>',
    LOGGED,
    '<chatstate allow="1"/>',
    '<getuserbalance id="2" value="1520.0000" reserved="480.0000" sign="$"/>',
    '<windowstate active="0"/>',
    '<waitingliststatus value="1" sitallowed="1"/>',
    '<getnotes foruserid="7" notes="calls a lot"/>',
    '<getavatarlogo userid="7" path="/home/p/Files/7.jpg"/>',
    '<breakstart duration="300"/>',
  ], { now: 1000 });
  assert.equal(state.processName, 'Aurora');
  assert.deepEqual(state.logos, ['logo_a.png', 'logo_b.svg']);
  assert.equal(state.options.Use4ColorsDeck, '1');
  assert.equal(state.options.ChatMode, '1');
  assert.equal(state.options.DeckColor, 'black');
  assert.deepEqual(state.user, { id: 40, login: 'me' });
  assert.equal(state.chatAllowed, true);
  assert.deepEqual(state.balance, { id: 2, value: 152000, reserved: 48000, sign: '$' });
  assert.equal(state.windowActive, false);
  assert.deepEqual(state.waiting, { value: true, sitAllowed: true });
  assert.equal(state.notes[7], 'calls a lot');
  assert.equal(state.avatars[7], '/home/p/Files/7.jpg');
  assert.deepEqual(state.countdown, { kind: 'break', until: 301000 });
});

test('a change of table clears the old table and waits for the new one', () => {
  const { state } = play([PROCINIT, '<changetable newprocessid="77" processname="Borealis" reason="Table balancing"/>']);
  assert.equal(state.processId, 77);
  assert.equal(state.table, null);
  assert.equal(state.notice.text, 'Table balancing');
});

test('the player\'s turn in an inactive window asks the client to show the table', () => {
  const msgs = fixture('holdem-midhand.txt');
  const before = play(msgs.slice(0, -1));
  const inactive = receive(receive(before.state, '<windowstate active="0"/>').state, msgs[msgs.length - 1]);
  assert.deepEqual(inactive.out, ['<windowstate/>', '<attention reason="turn"/>', '<readytoreceive/>']);
  // The alert is asked for in an active window too: the client flashes only a window in the back.
  const active = receive(before.state, msgs[msgs.length - 1]);
  assert.deepEqual(active.out, ['<attention reason="turn"/>', '<readytoreceive/>']);
});

test('a replay plays the hand from the init message and sends no game actions', () => {
  const hand = [
    '<procinit game="holdem" pokertype="1" limit="nl" seats="6" name="T" sign="$" sb="1" bb="2" handid="0"><seat n="1" userid="40" name="me" stack="50"/><seat n="2" userid="8" name="b" stack="60"/></procinit>',
    '<handstart handid="12" dealer="1"><player seat="1" stack="50"/><player seat="2" stack="60"/></handstart>',
    '<deal seat="1" cards="Ah Ad"/>',
    '<turn seat="1" time="20" call="1" minbet="4" maxbet="50" options="fold call raise"/>',
    '<action seat="1" type="raise" amount="4" bet="4" stack="46"/>',
    '<handend handid="12"/>',
  ];
  let r = play([LOGGED, `<init processid="5" processname="T" subcategoryname="S" rhand="12" sessionid="x">${hand.join('')}<logo filename="logo_a.png"/></init>`]);
  assert.deepEqual(r.replies[1], ['<gamestarted/>', '<readytoreceive/>']);
  let state = r.state;
  const sent = [];
  let steps = 0;
  for (let done = false; !done; steps++) {
    const step = replayStep(state);
    state = step.state;
    done = step.done;
    sent.push(...step.out);
    if (state.table && state.table.turn) sent.push(...perform(state, 'act', { type: 'fold' }).out);
  }
  assert.equal(steps, hand.length);
  assert.deepEqual(sent, []);
  assert.equal(state.table.seatMap[1].stack, 4600);
  assert.deepEqual(state.table.seatMap[1].cards, ['Ah', 'Ad']);
  const closed = receive(state, '<gamefinished/>');
  assert.deepEqual(closed.out, ['<gamefinished/>', '<readytoreceive/>']);
});
