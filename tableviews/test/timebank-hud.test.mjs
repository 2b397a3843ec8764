// The time bank's countdown and alerts, and the HUD's figures at the seats.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { receive, tick } from '../holdem/view.js';
import { clockKey } from '../holdem/timebank.js';
import { perform } from '../holdem/intents.js';
import { seatsHtml } from '../holdem/render.js';
import { hudFigures, hudLine, hudPopupHtml } from '../holdem/hud.js';
import { fixture, play } from './support.mjs';

const T0 = 1_000_000;
const sounds = (events) => events.filter((e) => e.kind === 'sound').map((e) => e.name);

// The fixture ends with the player's (seat 3) turn; the server gave it a 30 s bank this time.
function ownTurn() {
  const msgs = fixture('holdem-midhand.txt');
  msgs[msgs.length - 1] = msgs[msgs.length - 1].replace('timebank="0"', 'timebank="30"');
  return play(msgs, { now: T0 });
}

test('the own turn: alert at its start, none when the turn time ends with a bank, one in the last 5 s of the bank', () => {
  let { state, replies } = ownTurn();
  assert.ok(replies[replies.length - 1].includes('<attention reason="turn"/>'));
  // 5 s before the turn time ends, 30 s of bank are still to come: nothing to say.
  let r = tick(state, T0 + 16_000);
  assert.deepEqual(r.out, []);
  // The server starts the bank: the clock switches to it, with a sound and an alert.
  r = receive(state, '<gaaction processid="1203"><timebank seat="3" time="30"/></gaaction>', T0 + 20_000);
  state = r.state;
  assert.equal(state.table.turn.banking, true);
  assert.equal(state.table.turn.deadline, T0 + 50_000);
  assert.deepEqual(r.out, ['<attention reason="timebank"/>', '<readytoreceive/>']);
  assert.deepEqual(sounds(r.events), ['timebank']);
  const html = seatsHtml(state, T0 + 21_000);
  assert.match(html, /class="timer bank"/);
  assert.match(html, /class="seconds bank" data-deadline="1050000">29</);
  assert.match(html, /class="banklabel">Time bank</);
  // The last 5 s: once, not on every tick.
  assert.deepEqual(tick(state, T0 + 44_000).out, []);
  r = tick(state, T0 + 45_500);
  assert.deepEqual(r.out, ['<attention reason="hurry"/>']);
  assert.deepEqual(sounds(r.events), ['hurry']);
  assert.deepEqual(tick(r.state, T0 + 46_000).out, []);
  assert.match(seatsHtml(r.state, T0 + 46_000), /class="timer urgent bank"/);
});

test('without a bank the last 5 s of the turn time alert; another seat\'s bank only redraws its clock', () => {
  const plain = play(fixture('holdem-midhand.txt'), { now: T0 });
  assert.deepEqual(tick(plain.state, T0 + 14_000).out, []);
  assert.deepEqual(tick(plain.state, T0 + 15_000).out, ['<attention reason="hurry"/>']);

  const msgs = fixture('holdem-midhand.txt');
  msgs[msgs.length - 1] = msgs[msgs.length - 1].replace('seat="3"', 'seat="5"');
  const other = play(msgs, { now: T0 });
  const r = receive(other.state, '<gaaction processid="1203"><timebank seat="5" time="12"/></gaaction>', T0 + 20_000);
  assert.deepEqual(r.out, ['<readytoreceive/>']);
  assert.equal(r.state.table.turn.deadline, T0 + 32_000);
  assert.match(seatsHtml(r.state, T0 + 20_000), /class="timer bank"[\s\S]*Time bank/);
  // A bank for a seat that is not to act is ignored.
  const wrong = receive(other.state, '<gaaction processid="1203"><timebank seat="1" time="12"/></gaaction>', T0 + 20_000);
  assert.equal(wrong.state.table.turn.banking, undefined);
});

test('a snapshot taken while the bank runs shows the bank\'s clock', () => {
  const msgs = fixture('holdem-midhand.txt');
  const snap = msgs.find((m) => m.includes('<procinit')).replace('</procinit>', '<turn seat="5" time="20" timebank="25" banking="1" call="0" minbet="2" maxbet="300" options="check bet"/></procinit>');
  const { state } = play([...msgs.slice(0, 4), snap], { now: T0 });
  assert.equal(state.table.turn.banking, true);
  assert.equal(state.table.turn.deadline, T0 + 25_000);
});

// HUD figures from counts, by named rows: [label, counts, expected figures, expected line].
const FIGURE_ROWS = [
  ['never seen', { hands: 0 }, null, null],
  ['a tight raiser', { hands: 50, vpip: 9, pfr: 7, threebet: 1, threebetchances: 8, aggressive: 12, calls: 4, sawflop: 8, showdowns: 3 },
    { hands: 50, vpip: 18, pfr: 14, threebet: 13, af: 3, wtsd: 38 }, '18/14/3 · 50'],
  ['a calling station with no bets', { hands: 3, vpip: 3, pfr: 0, threebet: 0, threebetchances: 0, aggressive: 0, calls: 5, sawflop: 3, showdowns: 2 },
    { hands: 3, vpip: 100, pfr: 0, threebet: null, af: 0, wtsd: 67 }, '100/0/0 · 3'],
  ['bets without calls: the factor is the bets', { hands: 1, vpip: 1, pfr: 1, threebet: 0, threebetchances: 0, aggressive: 2, calls: 0, sawflop: 0, showdowns: 0 },
    { hands: 1, vpip: 100, pfr: 100, threebet: null, af: 2, wtsd: null }, '100/100/2 · 1'],
];

test('HUD figures from counts', async (t) => {
  for (const [label, counts, expected, line] of FIGURE_ROWS) {
    await t.test(label, () => {
      const f = hudFigures(counts);
      assert.deepEqual(f, expected);
      if (line) assert.equal(hudLine(f), line);
    });
  }
});

test('the HUD: lines at the other seats, a popup on click, off per table or by the client', () => {
  const { state } = play(fixture('holdem-midhand.txt'), { now: T0 });
  let r = receive(state, '<hud enabled="1"><player name="alice" hands="40" vpip="10" pfr="6" threebet="1" threebetchances="5" aggressive="9" calls="6" sawflop="9" showdowns="4"/><player name="Corvalen" hands="40" vpip="40" pfr="40"/></hud>');
  let html = seatsHtml(r.state, T0);
  assert.match(html, /data-seat="1"[\s\S]*class="hudline[^"]*"[^>]*>25\/15\/1\.5 · 40</);
  assert.equal((html.match(/class="hudline/g) || []).length, 1, 'not at the own seat nor for players never seen');
  r = perform(r.state, 'openHud', { seat: 1 });
  const popup = hudPopupHtml(r.state);
  assert.match(popup, /alice/);
  assert.match(popup, /3-bet<\/td><td>20 %/);
  assert.match(popup, /Went to showdown<\/td><td>44 %/);
  const hidden = perform(r.state, 'toggleHud');
  assert.doesNotMatch(seatsHtml(hidden.state, T0), /hudline/);
  assert.equal(hudPopupHtml(hidden.state), '');
  assert.match(seatsHtml(perform(hidden.state, 'toggleHud').state, T0), /hudline/);
  const off = receive(r.state, '<hud enabled="0"/>');
  assert.doesNotMatch(seatsHtml(off.state, T0), /hudline/);
});

test('the view asks for the HUD figures when the seated players change, not on every message', () => {
  const msgs = fixture('holdem-midhand.txt');
  const { state, replies } = play(msgs, { now: T0 });
  const asks = replies.flat().filter((t) => t.startsWith('<gethud'));
  assert.equal(asks.length, 1);
  assert.equal(asks[0], '<gethud><player name="alice"/><player name="bruno_m"/><player name="dmitri"/><player name="elena.v"/><player name="farouk"/><player name="greta"/><player name="hiro"/></gethud>');
  const r = receive(state, '<gaaction processid="1203"><sit seat="6" userid="77" name="zoe" stack="100" avatar="0" city=""/></gaaction>');
  const ask = r.out.find((t) => t.startsWith('<gethud>'));
  assert.ok(ask && ask.includes('<player name="zoe"/>'), r.out.join(' '));
});

// The page redraws on its clock only when what it draws changes with time: the countdown's drawing
// is the same from one second to the next (its bar runs by itself, its seconds are written alone);
// the last seconds, the bank starting and a chat bubble going away do change it.
test('the clock redraws the table only when the time changes what is drawn', () => {
  const { state } = ownTurn();
  const at = (ms) => seatsHtml(state, T0 + ms).replace(/>\d+<\/div><\/div>|data-deadline="\d+">\d+</g, '');
  assert.equal(clockKey(state, T0 + 12_000), clockKey(state, T0 + 19_000), 'seconds passing change nothing else');
  assert.equal(at(12_000), at(19_000));
  assert.notEqual(seatsHtml(state, T0 + 12_000), seatsHtml(state, T0 + 19_000), 'the seconds themselves do');
  // The bank starts after the turn's 20 s, and 5 s before its end the drawing turns urgent.
  const banked = receive(state, '<gaaction processid="1203"><timebank seat="3" time="30"/></gaaction>', T0 + 20_000).state;
  assert.notEqual(clockKey(banked, T0 + 21_000), clockKey(state, T0 + 21_000));
  assert.equal(clockKey(banked, T0 + 30_000), clockKey(banked, T0 + 44_000));
  assert.notEqual(clockKey(banked, T0 + 44_000), clockKey(banked, T0 + 46_000));
  const chat = receive(state, '<gaaction processid="1203"><chat userid="12" name="alice" text="nh" kind="player"/></gaaction>', T0).state;
  const bubble = Object.values(chat.table.seatMap).find((s) => s.bubble);
  if (bubble) assert.notEqual(clockKey(chat, T0 + 1), clockKey(chat, bubble.bubble.until + 1));
  // Nothing at the table moves with time between hands.
  const between = { ...state, table: { ...state.table, turn: null } };
  assert.equal(clockKey(between, T0 + 10_000), clockKey(between, T0 + 60_000));
  assert.equal(clockKey(between, T0 + 10_000), '');
});
