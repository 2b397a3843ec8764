// Blinds owed at a cash table: what the seats show, the three check boxes by the action bar and
// what they send, the question when the player owes and chose neither way to pay, and the time
// bank's own sound switch.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { play } from './support.mjs';
import { receive } from '../holdem/view.js';
import { perform } from '../holdem/intents.js';
import { controlsModel } from '../holdem/controls.js';
import { seatsHtml } from '../holdem/render.js';
import { soundsToPlay } from '../holdem/sound.js';

const SNAPSHOT = (me = '', extra = '') =>
  `<gaaction><procinit game="holdem" seats="6" name="Vega" currency="1" sign="" chipunit="1.00" sb="5" bb="10" minbuyin="200" maxbuyin="1000" dealer="2" ${extra}>` +
  '<seat n="1" userid="-1" name="Ada_bot" stack="500" state="active"/>' +
  '<seat n="2" userid="-4" name="Dexter_bot" stack="620" state="active"/>' +
  '<seat n="5" userid="12" name="Sam" stack="300" state="waiting" owe="10" dead="0" waitbb="1"/>' +
  `<seat n="3" userid="7" name="Dora" stack="400" ${me}/></procinit></gaaction>`;

const options = (wait, post) =>
  `<options><option name="WaitForBigBlind" value="${wait}"/><option name="AutoPostBlinds" value="${post}"/></options>`;

function seated(me = 'state="waiting"', { wait = '1', post = '1', extra = '' } = {}) {
  return play([options(wait, post), '<logged userid="7" userlogin="Dora"/>', SNAPSHOT(me, extra)]);
}

const action = (name, attrs) =>
  `<gaaction><${name}${Object.entries(attrs).map(([k, v]) => ` ${k}="${v}"`).join('')}/></gaaction>`;

test('the seats show who waits for the big blind; "blinds" changes what a seat owes', () => {
  let { state } = seated();
  assert.deepEqual([state.table.seatMap[5].owe, state.table.seatMap[5].dead, state.table.seatMap[5].waitbb], [1000, 0, true]);
  assert.match(seatsHtml(state, 0), /Waiting for BB/);
  state = receive(state, '<gaaction><blinds seat="5" owe="0" dead="0" waitbb="0"/></gaaction>').state;
  assert.deepEqual([state.table.seatMap[5].owe, state.table.seatMap[5].waitbb], [0, false]);
  assert.doesNotMatch(seatsHtml(state, 0), /Waiting for BB/);
});

test('the boxes start from the settings, and a change at the table tells the server all three', () => {
  const r = seated('state="waiting"', { wait: '0', post: '1' });
  // The snapshot of a seated player gives the server the table's choices again.
  assert.ok(r.sent.includes(action('playeroptions', { waitbb: '0', autopost: '1', sitoutnext: '0' })));
  const boxes = controlsModel(r.state).blindBoxes;
  assert.deepEqual(boxes.map((b) => [b.label, b.checked]), [
    ['Sit out next hand', false], ['Wait for big blind', false], ['Post blinds automatically', true],
  ]);
  const out = perform(r.state, 'blindChoice', { name: 'sitoutnext', value: true });
  assert.deepEqual(out.out, [action('playeroptions', { waitbb: '0', autopost: '1', sitoutnext: '1' })]);
  assert.equal(controlsModel(out.state).blindBoxes[0].checked, true);
  // The player sat out: the box has done its work.
  const after = receive(out.state, '<gaaction><sitout seat="3" value="1"/></gaaction>').state;
  assert.equal(controlsModel(after).blindBoxes[0].checked, false);
  // A name the view does not know is not sent.
  assert.deepEqual(perform(r.state, 'blindChoice', { name: 'postall', value: true }).out, []);
});

test('the boxes also stand while it is the player\'s turn, so "sit out next hand" can be ticked mid-hand', () => {
  const turn = '<turn seat="3" time="20" timebank="30" call="10" minbet="20" maxbet="400" options="fold call raise"/>';
  const { state } = play([options('1', '1'), '<logged userid="7" userlogin="Dora"/>',
    SNAPSHOT('state="active"', 'handid="5" street="preflop"').replace('</procinit>', `${turn}</procinit>`)]);
  const model = controlsModel(state);
  assert.equal(model.mode, 'turn');
  assert.equal(model.blindBoxes.length, 3);
});

// What the seat line says to a player who owes blinds, by his choices.
const OWING = [
  { name: 'waits for the big blind', wait: '1', post: '1', message: 'Waiting for the big blind.', button: null },
  { name: 'posts automatically', wait: '0', post: '1', message: 'You post 15 in blinds at the next hand you can join.', button: null },
  { name: 'is asked', wait: '0', post: '0', message: 'You owe 15 in blinds: post them or wait for the big blind.', button: 'Post 15' },
];
for (const row of OWING) {
  test(`a player who owes blinds and ${row.name}`, () => {
    const { state } = seated('state="waiting" owe="10" dead="5"', { wait: row.wait, post: row.post });
    const model = controlsModel(state);
    assert.equal(model.message, row.message);
    const post = model.seatButtons.find((b) => b.intent === 'postBlinds');
    assert.equal(post ? post.label : null, row.button);
    if (post) assert.deepEqual(perform(state, 'postBlinds').out, [action('postblinds', {})]);
  });
}

test('a player sitting out or owing nothing is not asked; tournaments have no boxes and send nothing', () => {
  const out = seated('state="sitout" owe="10" dead="5"', { wait: '0', post: '0' });
  assert.equal(controlsModel(out.state).message, 'You are sitting out.');
  const free = seated('state="waiting"', { wait: '0', post: '0' });
  assert.deepEqual(perform(free.state, 'postBlinds').out, []);
  const tourney = seated('state="waiting"', { extra: 'tournament="1"' });
  assert.deepEqual(controlsModel(tourney.state).blindBoxes, []);
  assert.ok(!tourney.sent.some((t) => t.includes('playeroptions')));
  assert.deepEqual(perform(tourney.state, 'blindChoice', { name: 'waitbb', value: true }).out, []);
});

test('the time bank sound has its own switch; the other sounds stay', () => {
  const events = [{ kind: 'sound', name: 'timebank' }, { kind: 'sound', name: 'hurry' }, { kind: 'sound', name: 'turn' }];
  const base = seated().state;
  assert.deepEqual(soundsToPlay(base, events).map((s) => s.name), ['timebank', 'hurry', 'turn']);
  const quiet = { ...base, options: { ...base.options, TimeBankSound: '0' } };
  assert.deepEqual(soundsToPlay(quiet, events).map((s) => s.name), ['turn']);
});
