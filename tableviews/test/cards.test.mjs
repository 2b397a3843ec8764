// Card codes and pictures: reading codes, the four-colour deck and the card backs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseCards, parseUp, cardSvg, suitColor, cardName } from '../holdem/cards.js';

test('card lists are read leniently; anything unknown is a face-down card', () => {
  assert.deepEqual(parseCards(' ah  Td xx 1s Zz 10h '), ['Ah', 'Td', 'xx', 'xx', 'xx', 'xx']);
  assert.deepEqual(parseCards(''), []);
  assert.deepEqual(parseUp('01', 4), [false, true, false, false]);
  assert.equal(cardName('Qs'), 'Queen of spades');
});

test('the four-colour deck gives every suit its own colour; the two-colour deck pairs them', () => {
  const two = ['c', 'd', 'h', 's'].map((s) => suitColor(s, false));
  const four = ['c', 'd', 'h', 's'].map((s) => suitColor(s, true));
  assert.equal(new Set(four).size, 4);
  assert.deepEqual([two[0] === two[3], two[1] === two[2], two[0] === two[1]], [true, true, false]);
  assert.ok(cardSvg('Td', { fourColor: true }).includes(suitColor('d', true)));
  assert.ok(cardSvg('Td', { fourColor: false }).includes(suitColor('d', false)));
  assert.ok(cardSvg('Td').includes('>10<'));
});

test('card backs follow the deck colour option, unknown colours fall back to black', () => {
  const backs = ['black', 'red', 'blue', 'green', 'purple'].map((c) => cardSvg('xx', { deckColor: c }));
  assert.equal(new Set(backs.slice(0, 4)).size, 4);
  assert.equal(backs[4], backs[0]);
  assert.ok(!backs[0].includes('<text x="4"'), 'a back shows no rank');
});
