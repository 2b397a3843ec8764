// The player's own seat over time: the offer to add chips after losing everything, the balance
// asked again after every move of money, leaving with chips only after a confirmation, the bet
// box read against the limits, whole play chips, and a table drawn so nothing reads as a button.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { play } from './support.mjs';
import { receive } from '../holdem/view.js';
import { perform } from '../holdem/intents.js';
import { controlsModel } from '../holdem/controls.js';
import { readBetBox, betBoxNote, sliderStep } from '../holdem/betting.js';
import { tableAmount } from '../holdem/money.js';
import { seatsHtml } from '../holdem/render.js';

const SNAPSHOT = (extra = '', seats = '') =>
  `<gaaction><procinit game="holdem" seats="6" name="Vega" currency="1" sign="" chipunit="1.00" sb="5" bb="10" minbuyin="200" maxbuyin="1000" dealer="2" ${extra}>` +
  '<seat n="1" userid="-1" name="Ada_bot" stack="500" state="waiting"/>' +
  '<seat n="2" userid="-4" name="Dexter_bot" stack="620" state="waiting"/>' +
  `<seat n="3" userid="7" name="Dora" stack="0" state="waiting"/>${seats}</procinit></gaaction>`;

function seated(extra = '') {
  return play(['<logged userid="7" userlogin="Dora"/>', SNAPSHOT(extra), '<getuserbalance id="1" value="3863.0000" reserved="1000.0000" sign=""/>']).state;
}

const balanceAsks = (out) => out.filter((t) => t === '<getuserbalance id="1"/>').length;

test('losing every chip opens the buy-in window to add chips; adding them closes it', () => {
  let state = seated();
  let r = receive(state, '<gaaction><rebuy seat="3" time="90"/></gaaction>', 1000);
  state = r.state;
  assert.deepEqual(state.buyIn, { seat: 3, amount: 100000, pending: false, rebuy: true, until: 91000 });
  assert.equal(balanceAsks(r.out), 1, 'the buy-in window shows a fresh balance');
  // Another seat's offer is not ours.
  assert.equal(receive(seated(), '<gaaction><rebuy seat="1" time="90"/></gaaction>').state.buyIn, null);
  const model = controlsModel(state);
  assert.equal(model.message, 'You are out of chips.');
  assert.deepEqual(model.seatButtons.map((b) => b.label), ['Add chips', 'Sit out', 'Stand up']);

  // Too little is refused in the view; a buy-in goes to the server as "addchips".
  assert.deepEqual(perform(state, 'sit', { amount: 10000 }).out, []);
  r = perform(state, 'sit', { amount: 30000 });
  assert.deepEqual(r.out, ['<gaaction><addchips amount="300"/></gaaction>']);
  state = r.state;
  r = receive(state, '<gaaction><stack seat="3" value="300"/></gaaction>');
  assert.equal(r.state.buyIn, null);
  assert.equal(balanceAsks(r.out), 1, 'the balance is asked again once the chips are on the table');

  // Closed without adding: the seat's button opens it again, with the time that is left.
  state = receive(seated(), '<gaaction><rebuy seat="3" time="90"/></gaaction>', 1000).state;
  state = perform(state, 'cancelBuyIn').state;
  assert.equal(state.buyIn, null);
  state = perform(state, 'openRebuy').state;
  assert.equal(state.buyIn.rebuy, true);
});

test('the balance is asked again after the player sits down, stands up or adds chips', () => {
  const rows = [
    ['sits down', '<gaaction><sit seat="4" userid="7" name="Dora" stack="300"/></gaaction>', ''],
    ['stands up', '<gaaction><stand seat="3" userid="7"/></gaaction>', ''],
    ['adds chips', '<gaaction><stack seat="3" value="300"/></gaaction>', ''],
  ];
  for (const [label, message] of rows) {
    const base = label === 'sits down'
      ? play(['<logged userid="7" userlogin="Dora"/>', SNAPSHOT().replace(/<seat n="3"[^>]*\/>/, '')]).state
      : seated();
    assert.equal(balanceAsks(receive(base, message).out), 1, label);
  }
  // Someone else's stack does not concern the player's balance.
  assert.equal(balanceAsks(receive(seated(), '<gaaction><stack seat="1" value="300"/></gaaction>').out), 0);
});

test('"Leave" with chips asks first; the answer, and the setting that turns the question off', () => {
  const withChips = receive(seated(), '<gaaction><stack seat="3" value="450"/></gaaction>').state;
  let r = perform(withChips, 'leave');
  assert.deepEqual(r.out, [], 'nothing is sent before the player confirms');
  assert.deepEqual(r.state.confirm, { kind: 'leave', chips: 45000, inHand: false });
  assert.equal(r.state.closing, false);
  const stay = perform(r.state, 'cancelLeave');
  assert.equal(stay.state.confirm, null);
  assert.deepEqual(stay.out, []);
  const go = perform(r.state, 'confirmLeave', { dontAsk: false });
  assert.deepEqual(go.out, ['<gaaction><procleave/></gaaction>', '<gamefinished/>']);
  const never = perform(r.state, 'confirmLeave', { dontAsk: true });
  assert.deepEqual(never.out, ['<options><option name="ConfirmLeave" value="0"/></options>', '<gaaction><procleave/></gaaction>', '<gamefinished/>']);

  const rows = [
    ['setting off', receive(withChips, '<options><option name="ConfirmLeave" value="0"/></options>').state],
    ['out of chips', seated()],
    ['only watching', play(['<logged userid="9" userlogin="w"/>', SNAPSHOT()]).state],
  ];
  for (const [label, state] of rows) {
    assert.deepEqual(perform(state, 'leave').out, ['<gaaction><procleave/></gaaction>', '<gamefinished/>'], label);
  }
  // A setting the player never chose keeps the question.
  const unset = receive(withChips, '<options><option name="ConfirmLeave" value=""/></options>').state;
  assert.equal(perform(unset, 'leave').state.confirm.kind, 'leave');
});

test('the bet box: a typed amount inside the limits stands, outside them it is brought in and said', () => {
  const slider = { min: 3500, max: 46200, step: 100 };
  const money = { sign: '$', chipunit: 1 };
  const rows = [
    ['inside', '40', { value: 4000, clamped: '' }, ''],
    ['below the minimum', '25', { value: 3500, clamped: 'min' }, 'The least you can bet is $35.00'],
    ['above the maximum', '999', { value: 46200, clamped: 'max' }, 'The most you can bet is $462.00'],
    ['part of a chip', '40.5', { value: 4100, clamped: 'step' }, 'Rounded to $41.00'],
    ['not an amount', 'abc', { value: 3900, clamped: 'bad' }, 'Type an amount'],
  ];
  for (const [label, text, read, note] of rows) {
    const got = readBetBox(text, slider, 3900);
    assert.deepEqual(got, read, label);
    assert.equal(betBoxNote(got, money), note, label);
  }
});

test('play chips are whole chips, money shows its cents', () => {
  const rows = [
    ['play chips', { sign: '', chipunit: 100 }, 123400, '1,234'],
    ['money', { sign: '$', chipunit: 1 }, 200, '$2.00'],
    ['money with cents', { sign: '$', chipunit: 1 }, 18870, '$188.70'],
    ['older server, money', { sign: '$' }, 500, '$5.00'],
    ['older server, play', { sign: '' }, 500, '5'],
  ];
  for (const [label, table, cents, text] of rows) assert.equal(tableAmount(cents, table), text, label);
  assert.equal(sliderStep(seated().table), 100, 'a play-chip bet moves by whole chips');
  assert.equal(sliderStep({ chipunit: 1, sb: 25, bb: 50 }), 1);
});

test('seats show a silhouette, never letters; the dealer button only where there is one', () => {
  const state = seated();
  const html = seatsHtml(state, 0);
  const avatars = [...html.matchAll(/<div class="avatar">(.*?)<\/div>/g)].map((m) => m[1].replace(/<[^>]*>/g, ''));
  assert.equal(avatars.length, 3);
  assert.deepEqual(avatars, ['', '', ''], 'no initials that read as "BB", "DB" or "D"');
  assert.equal((html.match(/class="dealerbutton"/g) || []).length, 1);
  const stud = play(['<logged userid="7" userlogin="Dora"/>', SNAPSHOT().replace('game="holdem"', 'game="stud"')]).state;
  assert.equal(seatsHtml(stud, 0).includes('dealerbutton'), false, 'stud has no dealer button');
});
