// The pot the view shows, checked against hand records of cardroomd (data/server-hands/, kept by
// the server's test TablePots.EveryPotsElementHoldsEveryChipCollected with CR_CAPTURE_HANDS):
// at every element the pot shown is every chip put in so far, each "pots" element is shown as
// sent, and once the hand is awarded the pot shown is what the winners took.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { DATA, play } from './support.mjs';
import { parseXml, serializeXml as serialise } from '../holdem/xml.js';
import { parseAmount } from '../holdem/money.js';
import { potsView } from '../holdem/render.js';
import { startView, receive } from '../holdem/view.js';

const HANDS = join(DATA, 'server-hands');

// The record's elements, one by one (a record is a run of sibling elements).
function elements(record) {
  const root = parseXml(`<r>${record}</r>`);
  return root.children;
}

const records = readdirSync(HANDS).filter((f) => f.endsWith('.txt')).sort();

test('the server hand records are there to replay', () => {
  assert.ok(records.length >= 4);
});

for (const name of records) {
  test(`pot shown at every moment of ${name}`, () => {
    const record = readFileSync(join(HANDS, name), 'utf8');
    const els = elements(record);
    const userid = Number(els[0].children.find((s) => s.name === 'seat' && Number(s.attrs.userid) > 0).attrs.userid);
    let { state } = play([`<init processid="1" processname="t" rhand="0"/>`, `<logged userid="${userid}" userlogin="me"/>`]);
    let committed = 0;
    let won = 0;
    let wins = 0;
    let potsSeen = 0;
    for (const el of els) {
      if (el.name === 'post' || el.name === 'action') committed += parseAmount(el.attrs.amount);
      if (el.name === 'return') committed -= parseAmount(el.attrs.amount);
      if (el.name === 'win') {
        won += parseAmount(el.attrs.amount);
        wins += 1;
      }
      state = receive(state, `<gaaction processid="1">${serialise(el)}</gaaction>`, 1_000_000).state;
      const shown = potsView(state.table);
      if (el.name === 'procinit') continue;
      assert.equal(shown.total, committed, `after <${el.name}${el.attrs.seat ? ` seat=${el.attrs.seat}` : ''}>: pot ${shown.total}, put in ${committed}`);
      if (el.name === 'pots') {
        potsSeen += 1;
        const sent = el.children.map((p) => parseAmount(p.attrs.amount)).filter((a) => a > 0);
        assert.deepEqual(shown.pots.map((p) => p.amount), sent, 'the pots as the server sent them');
        assert.deepEqual(shown.pots.map((p) => p.label), sent.map((_, i) => (i === 0 ? 'Main pot' : `Side pot ${i}`)));
      }
    }
    assert.ok(potsSeen > 0 && wins > 0);
    assert.equal(won, committed, 'the record awards every chip');
    assert.equal(potsView(state.table).total, won, 'after the hand the pot shown is what the winners took');
    const winners = Object.values(state.table.seatMap).reduce((sum, s) => sum + s.won, 0);
    assert.equal(winners, won, 'each winner\'s "Wins" label adds up to the pot');
  });
}

test('a side pot from the server is listed beside the main pot', () => {
  const record = readFileSync(join(HANDS, 'StudAntes-1000006.txt'), 'utf8');
  const els = elements(record);
  let { state } = startView();
  state = receive(state, '<logged userid="5" userlogin="demo5"/>').state;
  for (const el of els) state = receive(state, `<gaaction processid="1">${serialise(el)}</gaaction>`).state;
  assert.deepEqual(potsView(state.table).pots.map((p) => p.label), ['Main pot', 'Side pot 1']);
});
