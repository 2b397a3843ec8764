// Replays of recorded hands of every game: the hands the engine played for the hand-history
// tests (tests/data/handhistory/*.content.xml, one per game and limit) are played back whole
// through the view, with pause, step and speed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { replayStep } from '../holdem/view.js';
import { perform, REPLAY_SPEEDS } from '../holdem/intents.js';
import { controlsModel } from '../holdem/controls.js';
import { parseXml } from '../holdem/xml.js';
import { play } from './support.mjs';

const HANDS = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'tests', 'data', 'handhistory');
const LOGGED = '<logged userid="101" userlogin="hero"/>';
const recorded = readdirSync(HANDS).filter((f) => f.endsWith('.content.xml')).sort();

function open(content, handid = 4711) {
  return play([LOGGED, `<init processid="113" processname="Aurora" subcategoryname="S" rhand="${handid}" sessionid="x">${content}</init>`]);
}

// The stacks the hand ended with, by seat (amounts in cents as the view keeps them).
function finalStacks(content) {
  const end = parseXml(`<all>${content}</all>`).children.find((c) => c.name === 'handend');
  return Object.fromEntries(end.children.map((p) => [Number(p.attrs.seat), Math.round(Number(p.attrs.stack) * 100)]));
}

test('every game and limit has a recorded hand to replay', () => {
  const games = new Set(recorded.map((f) => f.split('-')[0]));
  assert.deepEqual([...games].sort(), ['holdem', 'omaha', 'omahahilo', 'stud', 'studhilo']);
});

for (const file of recorded) {
  test(`replay of ${file} plays to the end of the hand and sends no game actions`, () => {
    const content = readFileSync(join(HANDS, file), 'utf8');
    const elements = parseXml(`<all>${content}</all>`).children.length;
    const r = open(content);
    assert.deepEqual(r.replies[1], ['<gamestarted/>', '<readytoreceive/>']);
    let state = r.state;
    const sent = [];
    let steps = 0;
    for (let done = false; !done && steps < 1000; steps++) {
      const step = replayStep(state);
      state = step.state;
      done = step.done;
      sent.push(...step.out);
    }
    assert.equal(state.replay.played, elements);
    assert.deepEqual(sent, [], 'a replay never talks to the server');
    for (const [seat, stack] of Object.entries(finalStacks(content)))
      assert.equal(state.table.seatMap[seat].stack, stack, `seat ${seat}`);
    // The hero's own cards are known all through the replay.
    const hero = Object.values(state.table.seatMap).find((s) => s.userid === 101);
    assert.ok(hero.cards.length >= 2 && !hero.cards.includes('xx'), hero.cards.join(' '));
    assert.equal(controlsModel(state).message, 'Replay finished');
  });
}

test('pause stops the replay, step plays one element, speed cycles through its values', () => {
  const content = readFileSync(join(HANDS, recorded[0]), 'utf8');
  let state = replayStep(open(content).state).state; // the snapshot: the table is up
  let model = controlsModel(state);
  assert.deepEqual(model.seatButtons.map((b) => b.intent), ['replayPause', 'replayStep', 'replaySpeed', 'leave']);
  assert.equal(model.seatButtons[0].label, 'Pause');
  state = perform(state, 'replayPause').state;
  assert.equal(state.replay.paused, true);
  model = controlsModel(state);
  assert.equal(model.seatButtons[0].label, 'Play');
  assert.equal(model.message, 'Replay paused');
  const played = state.replay.played;
  state = replayStep(state).state;
  assert.equal(state.replay.played, played + 1);
  assert.equal(state.replay.paused, true, 'a step leaves the replay paused');
  state = perform(state, 'replayPause').state;
  assert.equal(state.replay.paused, false);
  const speeds = [];
  for (let i = 0; i < REPLAY_SPEEDS.length; i++) {
    state = perform(state, 'replaySpeed').state;
    speeds.push(state.replay.speed);
  }
  assert.deepEqual(speeds, [2, 4, 0.5, 1]);
  assert.equal(controlsModel(state).seatButtons[2].label, 'Speed 1x');
  // Closing the replay answers "gamefinished" and nothing for the server.
  const closed = perform(state, 'leave');
  assert.deepEqual(closed.out, ['<gamefinished/>']);
});
