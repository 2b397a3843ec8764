// The server's game messages, played from recorded table scripts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { receive } from '../holdem/view.js';
import { parseXml } from '../holdem/xml.js';
import { fixture, play } from './support.mjs';

const stats = (sent) => sent.filter((t) => t.startsWith('<gamestats')).map((t) => parseXml(t).attrs);

test('a Hold\'em hand up to the player\'s decision on the turn', () => {
  const { state, sent } = play(fixture('holdem-midhand.txt'), { now: 5000 });
  const t = state.table;
  assert.equal(t.game, 'holdem');
  assert.deepEqual(t.board, ['Ah', 'Kd', '7c', '9s']);
  assert.deepEqual(t.pots, [{ n: 0, amount: 2500, seats: [1, 3, 4, 5] }, { n: 1, amount: 3600, seats: [1, 3, 5] }]);
  const stacks = Object.fromEntries(Object.values(t.seatMap).map((s) => [s.n, [s.stack, s.bet, s.state]]));
  assert.deepEqual(stacks, {
    1: [9200, 9000, 'active'], 2: [14250, 0, 'folded'], 3: [46200, 0, 'active'], 4: [0, 0, 'allin'],
    5: [26225, 3000, 'active'], 7: [9500, 0, 'folded'], 8: [22000, 0, 'sitout'], 9: [5700, 0, 'folded'],
  });
  assert.deepEqual(t.seatMap[3].cards, ['Qs', 'Qh']);
  assert.deepEqual(t.seatMap[1].cards, ['xx', 'xx']);
  assert.equal(t.turn.seat, 3);
  assert.equal(t.turn.deadline, 5000 + 20000);
  assert.ok(sent.includes('<newhand handid="7781"/>'));
  assert.deepEqual(stats(sent).map((a) => [a.name, a.action || '']), [
    ['gamestarted', ''], ['gameaction', 'call'], ['gameaction', 'check'], ['gameaction', 'call'], ['gameaction', 'check'],
  ]);
  assert.equal(state.chat.filter((c) => c.kind === 'player').length, 2);
  assert.ok(state.history.includes('*** TURN *** [Ah Kd 7c 9s]'));
  assert.ok(state.history.includes('alice raises to $90.00'));
  assert.ok(state.history.includes('Dealt to Corvalen [Qs Qh]'));
});

test('the hand\'s end reports the player\'s statistics', () => {
  const msgs = fixture('holdem-midhand.txt');
  const rows = [
    ['fold on the turn', '<action seat="3" type="fold" amount="0" bet="0" stack="462"/><win seat="1" pot="0" amount="181" stack="273"/>',
      { result: 'lose', foldon: 'turn', flopparticipate: '1', showdowncount: '0', winshowdowncount: '0' }, 'fold'],
    ['re-raise and win at showdown', '<action seat="3" type="raise" amount="250" bet="250" stack="212"/><action seat="5" type="fold"/><action seat="1" type="call" amount="2" bet="92" stack="0"/><street name="showdown"/><show seat="3" cards="Qs Qh" hand="Pair of Queens"/><show seat="1" cards="Jc Td" hand="Ace high"/><win seat="3" pot="0" amount="25" stack="237"/>',
      { result: 'won', foldon: 'no fold', flopparticipate: '1', showdowncount: '1', winshowdowncount: '1' }, 'reraise'],
  ];
  for (const [label, events, expected, action] of rows) {
    const { sent } = play([...msgs, `<gaaction processid="1203">${events}<handend handid="7781"/></gaaction>`]);
    const s = stats(sent);
    assert.equal(s[s.length - 2].action, action, label);
    const finished = s[s.length - 1];
    assert.equal(finished.name, 'gamefinished', label);
    assert.equal(finished.pokertype, '1', label);
    for (const [k, v] of Object.entries(expected)) assert.equal(finished[k], v, `${label}: ${k}`);
  }
});

test('a watched hand sends no hand or statistics messages', () => {
  const msgs = fixture('holdem-midhand.txt').map((m) => m.replace('<logged userid="40"', '<logged userid="0"'));
  const { sent } = play(msgs);
  assert.equal(sent.filter((t) => /^<(newhand|gamestats)/.test(t)).length, 0);
});

test('Omaha Hi/Lo showdown: four hole cards, high and low halves, side pot', () => {
  const { state } = play(fixture('omahahilo-showdown.txt'));
  const t = state.table;
  assert.equal(t.hole, 4);
  assert.equal(t.hilo, true);
  assert.equal(t.board.length, 5);
  assert.equal(t.seatMap[4].cards.length, 4);
  assert.deepEqual(t.seatMap[2].shown, { hand: 'Two pair, Kings and Eights', best: ['Kh', 'Kc', 'Qs', '8h', 'Ad'], low: '7-4-3-2-A' });
  assert.equal(t.seatMap[2].won, 3913);
  assert.equal(t.seatMap[5].won, 3912);
  assert.equal(t.seatMap[4].won, 0);
  // The pots stay whole on the felt beside what each winner took, until the next hand.
  assert.deepEqual(t.pots.map((p) => p.amount), [3825, 4000]);
  assert.ok(state.history.includes('Corvalen wins €20.00 from side pot 1 (low) with 7-4-3-2-A'));
  assert.ok(state.history.includes('luisa wins €19.12 from the main pot (high) with Two pair, Kings and Queens'));
});

test('Stud Hi/Lo: up and down cards per seat, antes in the pot, bring-in, no board', () => {
  const { state } = play(fixture('studhilo-fifth.txt'));
  const t = state.table;
  assert.equal(t.stud, true);
  assert.equal(t.hasBoard, false);
  assert.deepEqual(t.board, []);
  assert.deepEqual(t.seatMap[4].cards, ['As', '3s', '5d', '4c', '8h']);
  assert.deepEqual(t.seatMap[4].up, [false, false, true, true, true]);
  assert.deepEqual(t.seatMap[7].cards, ['xx', 'xx', '6c', '6d', '6s']);
  assert.equal(t.pots[0].amount, 1925);
  assert.ok(state.history.includes('nils brings in for $0.50'));
  assert.deepEqual(t.turn.options, ['fold', 'call', 'raise']);
});

test('players come, go and sit out; the player\'s own seat is reported', () => {
  const base = fixture('holdem-midhand.txt').slice(0, 6);
  const { state, sent } = play([
    ...base,
    '<gaaction processid="1203"><stand seat="9" userid="35"/></gaaction>',
    '<gaaction processid="1203"><sit seat="6" userid="77" name="quinn" stack="100" avatar="4"/><sitout seat="7" value="1"/><stack seat="1" value="250"/></gaaction>',
    '<gaaction processid="1203"><sit seat="11" userid="78" name="nobody" stack="100"/></gaaction>',
  ].map((m) => m.replace('<logged userid="40"', '<logged userid="77"')));
  const t = state.table;
  assert.equal(t.seatMap[9], undefined);
  assert.equal(t.seatMap[6].name, 'quinn');
  assert.equal(t.seatMap[7].state, 'sitout');
  assert.equal(t.seatMap[1].stack, 25000);
  assert.equal(t.seatMap[11], undefined);
  assert.ok(sent.includes('<sitdown/>'));
  assert.ok(sent.includes('<getavatarlogo userid="77" version="4"/>'));
});

test('a refused decision shows the server\'s text and gives the turn back', () => {
  const { state } = play(fixture('holdem-midhand.txt'));
  state.table.turn.acted = true;
  const r = receive(state, '<gaaction processid="1203"><error code="4" text="Not your turn."/></gaaction>', 10);
  assert.equal(r.state.notice.text, 'Not your turn.');
  assert.equal(r.state.notice.kind, 'error');
  assert.equal(r.state.table.turn.acted, false);
});

test('more cards than the game deals are not taken', () => {
  const { state } = play([
    '<gaaction><procinit game="holdem" seats="6" board="2c 3c 4c 5c 6c 7c" sign="$"><seat n="1" userid="5" name="a" stack="10"/></procinit></gaaction>',
    '<gaaction><handstart handid="1"><player seat="1"/></handstart><deal seat="1" cards="Ah Ad"/><deal seat="1" cards="Kh Kd"/><street name="flop" cards="2c 3c 4c 5c"/><street name="turn" cards="6c 7c"/></gaaction>',
  ]);
  assert.deepEqual(state.table.seatMap[1].cards, ['Ah', 'Ad']);
  assert.deepEqual(state.table.board, ['2c', '3c', '4c', '5c', '6c']);
});
