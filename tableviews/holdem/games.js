// What differs between the game types: how many cards a seat holds, whether there is a board,
// whether a low hand is played, and the names the statistics use. The view draws every game
// from this one table.

const BOARD_STAGES = ['Pre-flop', 'Flop', 'Turn', 'River', 'No fold'];
const STUD_STAGES = ['3rd street', '4th street', '5th street', '6th street', '7th street', 'No fold'];

export const GAMES = {
  holdem: {
    title: "Texas Hold'em", pokertype: 1, hole: 2, board: true, stud: false, hilo: false,
    stages: BOARD_STAGES, flopname: 'Flops seen', winflopname: 'Win % if flop seen',
  },
  omaha: {
    title: 'Omaha', pokertype: 2, hole: 4, board: true, stud: false, hilo: false,
    stages: BOARD_STAGES, flopname: 'Flops seen', winflopname: 'Win % if flop seen',
  },
  omahahilo: {
    title: 'Omaha Hi/Lo', pokertype: 3, hole: 4, board: true, stud: false, hilo: true,
    stages: BOARD_STAGES, flopname: 'Flops seen', winflopname: 'Win % if flop seen',
  },
  stud: {
    title: '7 Card Stud', pokertype: 4, hole: 7, board: false, stud: true, hilo: false,
    stages: STUD_STAGES, flopname: '4th streets seen', winflopname: 'Win % if 4th street seen',
  },
  studhilo: {
    title: '7 Card Stud Hi/Lo', pokertype: 5, hole: 7, board: false, stud: true, hilo: true,
    stages: STUD_STAGES, flopname: '4th streets seen', winflopname: 'Win % if 4th street seen',
  },
};

const BY_POKERTYPE = Object.fromEntries(Object.entries(GAMES).map(([key, g]) => [g.pokertype, key]));

// The game named by a snapshot: its "game" attribute, else its "pokertype", else Hold'em.
export function gameKey(game, pokertype) {
  const key = String(game || '').toLowerCase().replace(/[^a-z]/g, '');
  if (GAMES[key]) return key;
  return BY_POKERTYPE[Number(pokertype)] || 'holdem';
}

export function gameInfo(key) {
  return GAMES[key] || GAMES.holdem;
}

export const LIMIT_TITLE = { fl: 'Fixed Limit', pl: 'Pot Limit', nl: 'No Limit' };

// The stage the statistics name for a street ("flop" -> "flop", "4th" -> "4th street").
const STREET_STAGE = {
  preflop: 'pre-flop', flop: 'flop', turn: 'turn', river: 'river',
  '3rd': '3rd street', '4th': '4th street', '5th': '5th street', '6th': '6th street', '7th': '7th street',
};

export function stageOfStreet(street) {
  return STREET_STAGE[street] || '';
}

// The street after which a player "saw the flop" (or 4th street in Stud).
export function isPastFirstRound(street) {
  return ['flop', 'turn', 'river', '4th', '5th', '6th', '7th', 'showdown'].includes(street);
}

// Stage size and felt geometry shared with the style sheet.
export const STAGE = { width: 784, height: 552 };
const CENTRE = { x: 392, y: 226 };
const RADIUS = { x: 326, y: 174 };

// Seat centres around the oval for a table of `count` seats, numbered 1..count. The player's own
// seat (when seated) is turned to the bottom centre, as a player expects to sit.
export function seatPositions(count, mySeat = 0) {
  const n = Math.max(2, Math.min(10, count | 0));
  const shift = mySeat >= 1 && mySeat <= n ? mySeat - 1 : 0;
  const positions = {};
  for (let seat = 1; seat <= n; seat++) {
    const slot = (seat - 1 - shift + n) % n;
    const angle = Math.PI / 2 + (2 * Math.PI * slot) / n; // slot 0 at the bottom, clockwise
    positions[seat] = {
      x: Math.round(CENTRE.x + RADIUS.x * Math.cos(angle)),
      y: Math.round(CENTRE.y + RADIUS.y * Math.sin(angle)),
    };
  }
  return positions;
}

// Where a seat's bet sits: part of the way from the seat towards the centre of the felt. The
// player's own cards are drawn larger, so the own bet lies further in, clear of them.
export function betPosition(pos, own = false) {
  const part = own ? 0.5 : 0.38;
  return {
    x: Math.round(pos.x + (CENTRE.x - pos.x) * part),
    y: Math.round(pos.y + (CENTRE.y - pos.y) * part),
  };
}
