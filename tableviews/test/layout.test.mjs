// One view for every game type: the layout comes from the game named by the table.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { gameKey, gameInfo, seatPositions, STAGE } from '../holdem/games.js';
import { play } from './support.mjs';
import { seatsHtml, boardHtml, potsView } from '../holdem/render.js';

const GAMES = [
  ['holdem', 1, { hole: 2, board: true, stud: false, hilo: false }],
  ['omaha', 2, { hole: 4, board: true, stud: false, hilo: false }],
  ['omahahilo', 3, { hole: 4, board: true, stud: false, hilo: true }],
  ['stud', 4, { hole: 7, board: false, stud: true, hilo: false }],
  ['studhilo', 5, { hole: 7, board: false, stud: true, hilo: true }],
];

test('each game type has its layout, found by name or by poker type', () => {
  for (const [key, pokertype, layout] of GAMES) {
    assert.equal(gameKey(key), key, key);
    assert.equal(gameKey('', pokertype), key, `pokertype ${pokertype}`);
    const info = gameInfo(key);
    assert.deepEqual({ hole: info.hole, board: info.board, stud: info.stud, hilo: info.hilo }, layout, key);
    assert.equal(info.stages[info.stages.length - 1], 'No fold', key);
    assert.ok(info.stages.length <= 6, key);
  }
  assert.equal(gameKey('Omaha-HiLo'), 'omahahilo');
  assert.equal(gameKey('badugi', 99), 'holdem');
});

test('a snapshot draws the board only for board games', () => {
  for (const [key] of GAMES) {
    const { state } = play([`<gaaction><procinit game="${key}" seats="6" board="Ah Kd 7c" sign="$"/></gaaction>`]);
    assert.equal(boardHtml(state).includes('class="card'), gameInfo(key).board, key);
    assert.deepEqual(state.table.board, gameInfo(key).board ? ['Ah', 'Kd', '7c'] : [], key);
  }
});

test('seats sit around the oval, inside the stage, the player\'s own at the bottom', () => {
  for (const count of [2, 3, 4, 5, 6, 7, 8, 9, 10]) {
    for (const me of [0, 1, Math.ceil(count / 2), count]) {
      const pos = seatPositions(count, me);
      const points = Object.values(pos);
      assert.equal(points.length, count, `${count} seats`);
      assert.equal(new Set(points.map((p) => `${p.x},${p.y}`)).size, count, `${count} distinct`);
      for (const p of points) assert.ok(p.x > 40 && p.x < STAGE.width - 40 && p.y > 40 && p.y < STAGE.height - 100, `${count}/${me} inside`);
      // Name plates (128 x 52) never overlap.
      for (let i = 0; i < points.length; i++) {
        for (let j = i + 1; j < points.length; j++) {
          const [a, b] = [points[i], points[j]];
          assert.ok(Math.abs(a.x - b.x) >= 128 || Math.abs(a.y - b.y) >= 52, `${count} seats: plates ${i + 1} and ${j + 1} overlap`);
        }
      }
      const bottom = points.reduce((a, b) => (b.y > a.y ? b : a));
      assert.equal(pos[me || 1], bottom, `${count} seats, own seat ${me}`);
    }
  }
});

test('pots read main pot first, then side pots, with the total of the middle', () => {
  const t = {
    seatMap: { 1: { bet: 500 }, 2: { bet: 1500 } },
    pots: [{ n: 1, amount: 3600, seats: [] }, { n: 0, amount: 2500, seats: [] }, { n: 2, amount: 0, seats: [] }],
  };
  assert.deepEqual(potsView(t), { total: 8100, pots: [{ label: 'Main pot', amount: 2500 }, { label: 'Side pot 1', amount: 3600 }] });
});

test('names and chat from the server are shown as text, never as markup', () => {
  const { state } = play([
    '<gaaction><procinit game="holdem" seats="6" sign="$"><seat n="1" userid="5" name="&lt;img src=x onerror=alert(1)&gt;" stack="10"/></procinit></gaaction>',
  ]);
  const html = seatsHtml(state, 0);
  assert.ok(!html.includes('<img src=x'));
  assert.ok(html.includes('&lt;img src=x onerror=alert(1)&gt;'));
});
