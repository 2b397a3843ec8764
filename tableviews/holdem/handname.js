// The live name of the player's best hand so far ("Two pair, kings and sevens"): the best five
// cards of the seat's known cards and the board. Omaha uses exactly two hole cards and three of
// the board; the other games any five cards.

import { isCard } from './cards.js';

const RANKS = '23456789TJQKA';
const PLURAL = ['twos', 'threes', 'fours', 'fives', 'sixes', 'sevens', 'eights', 'nines', 'tens', 'jacks', 'queens', 'kings', 'aces'];
const SINGLE = ['two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine', 'ten', 'jack', 'queen', 'king', 'ace'];

function combinations(items, k) {
  const out = [];
  const pick = (start, chosen) => {
    if (chosen.length === k) {
      out.push(chosen.slice());
      return;
    }
    for (let i = start; i <= items.length - (k - chosen.length); ++i) {
      chosen.push(items[i]);
      pick(i + 1, chosen);
      chosen.pop();
    }
  };
  pick(0, []);
  return out;
}

// The highest card of a straight among the ranks (0..12), or -1; the wheel (A-2-3-4-5) is five high.
function straightHigh(ranks) {
  const has = new Set(ranks);
  for (let high = 12; high >= 3; --high) {
    const need = [high, high - 1, high - 2, high - 3, high - 4].map((r) => (r < 0 ? 12 : r));
    if (need.every((r) => has.has(r))) return high;
  }
  return -1;
}

// Category 0 (high card) to 8 (straight flush) and the ranks that order hands within it.
export function scoreFive(cards) {
  const ranks = cards.map((c) => RANKS.indexOf(c[0]));
  const flush = cards.every((c) => c[1] === cards[0][1]);
  const straight = new Set(ranks).size === 5 ? straightHigh(ranks) : -1;
  const counts = {};
  for (const r of ranks) counts[r] = (counts[r] || 0) + 1;
  const groups = Object.entries(counts)
    .map(([r, n]) => [Number(r), n])
    .sort((a, b) => b[1] - a[1] || b[0] - a[0]);
  const order = groups.map((g) => g[0]);
  const shape = groups.map((g) => g[1]).join('');
  if (straight >= 0 && flush) return { category: 8, ranks: [straight] };
  if (shape === '41') return { category: 7, ranks: order };
  if (shape === '32') return { category: 6, ranks: order };
  if (flush) return { category: 5, ranks: order };
  if (straight >= 0) return { category: 4, ranks: [straight] };
  if (shape === '311') return { category: 3, ranks: order };
  if (shape === '221') return { category: 2, ranks: order };
  if (shape === '2111') return { category: 1, ranks: order };
  return { category: 0, ranks: order };
}

function better(a, b) {
  if (a.category !== b.category) return a.category > b.category;
  for (let i = 0; i < Math.max(a.ranks.length, b.ranks.length); ++i) {
    if ((a.ranks[i] ?? -1) !== (b.ranks[i] ?? -1)) return (a.ranks[i] ?? -1) > (b.ranks[i] ?? -1);
  }
  return false;
}

// The best hand of fewer than five cards (pre-flop in Hold'em, early stud streets): pairs,
// trips and quads only.
function scoreFew(cards) {
  const ranks = cards.map((c) => RANKS.indexOf(c[0]));
  const counts = {};
  for (const r of ranks) counts[r] = (counts[r] || 0) + 1;
  const groups = Object.entries(counts)
    .map(([r, n]) => [Number(r), n])
    .sort((a, b) => b[1] - a[1] || b[0] - a[0]);
  const order = groups.map((g) => g[0]);
  const top = groups[0][1];
  if (top === 4) return { category: 7, ranks: order };
  if (top === 3) return { category: 3, ranks: order };
  if (top === 2 && groups[1] && groups[1][1] === 2) return { category: 2, ranks: order };
  if (top === 2) return { category: 1, ranks: order };
  return { category: 0, ranks: order };
}

export function bestHand(hole, board, game) {
  const mine = (hole || []).filter(isCard);
  const common = (board || []).filter(isCard);
  if (!mine.length) return null;
  let candidates;
  if (game === 'omaha' || game === 'omahahilo') {
    if (common.length < 3) return mine.length >= 2 ? scoreFew(mine) : null;
    candidates = [];
    for (const two of combinations(mine, 2)) for (const three of combinations(common, 3)) candidates.push([...two, ...three]);
  } else {
    const all = [...mine, ...common];
    if (all.length < 5) return scoreFew(all);
    candidates = combinations(all, 5);
  }
  let best = null;
  for (const five of candidates) {
    const score = scoreFive(five);
    if (!best || better(score, best)) best = score;
  }
  return best;
}

const cap = (s) => s.charAt(0).toUpperCase() + s.slice(1);

export function handName(score) {
  if (!score) return '';
  const [a, b] = score.ranks;
  switch (score.category) {
    case 8:
      return a === 12 ? 'Royal flush' : `Straight flush, ${SINGLE[a]} high`;
    case 7:
      return `Four of a kind, ${PLURAL[a]}`;
    case 6:
      return `Full house, ${PLURAL[a]} full of ${PLURAL[b]}`;
    case 5:
      return `Flush, ${SINGLE[a]} high`;
    case 4:
      return `Straight, ${SINGLE[a]} high`;
    case 3:
      return `Three of a kind, ${PLURAL[a]}`;
    case 2:
      return `Two pair, ${PLURAL[a]} and ${PLURAL[b]}`;
    case 1:
      return `Pair of ${PLURAL[a]}`;
    default:
      return `High card, ${SINGLE[a]}`;
  }
}

// The label shown under the player's cards during a hand ("" when there is nothing to name).
export function liveHandLabel(state, seatNumber) {
  const t = state.table;
  const seat = t && seatNumber > 0 ? t.seatMap[seatNumber] : null;
  if (!seat || !(t.handid > 0) || seat.state === 'folded') return '';
  return cap(handName(bestHand(seat.cards, t.board, t.game)));
}
