// Card codes ("Ah", "Td", "xx") and their pictures, drawn as SVG so that no image files are needed.

const RANKS = '23456789TJQKA';
const SUITS = 'cdhs';

export const SUIT_GLYPH = { c: '\u2663', d: '\u2666', h: '\u2665', s: '\u2660' };
export const SUIT_NAME = { c: 'clubs', d: 'diamonds', h: 'hearts', s: 'spades' };
const RANK_LABEL = { T: '10' };
const RANK_NAME = {
  2: 'Two', 3: 'Three', 4: 'Four', 5: 'Five', 6: 'Six', 7: 'Seven', 8: 'Eight', 9: 'Nine',
  T: 'Ten', J: 'Jack', Q: 'Queen', K: 'King', A: 'Ace',
};

export function isCard(code) {
  return typeof code === 'string' && code.length === 2 && RANKS.includes(code[0]) && SUITS.includes(code[1]);
}

// "Ah kd xx" -> ["Ah", "Kd", "xx"]; anything unreadable becomes a face-down card.
export function parseCards(text) {
  if (!text) return [];
  return String(text)
    .trim()
    .split(/\s+/)
    .filter(Boolean)
    .map((c) => {
      const code = c.length === 2 ? c[0].toUpperCase() + c[1].toLowerCase() : c;
      return isCard(code) ? code : 'xx';
    });
}

// "001" -> [false, false, true], padded with face-down for missing flags.
export function parseUp(text, count) {
  const s = String(text || '');
  return Array.from({ length: count }, (_, i) => s[i] === '1');
}

export function cardName(code) {
  if (!isCard(code)) return 'face-down card';
  return `${RANK_NAME[code[0]]} of ${SUIT_NAME[code[1]]}`;
}

const TWO_COLOR = { c: '#1b1b1b', d: '#c8102e', h: '#c8102e', s: '#1b1b1b' };
const FOUR_COLOR = { c: '#15803d', d: '#1d5fc4', h: '#c8102e', s: '#1b1b1b' };

export function suitColor(suit, fourColor) {
  return (fourColor ? FOUR_COLOR : TWO_COLOR)[suit] || '#1b1b1b';
}

const BACKS = {
  black: ['#232323', '#4d4d4d'],
  red: ['#8e1b22', '#b9464d'],
  blue: ['#173f7a', '#3d69ad'],
  green: ['#0e5e52', '#2f907f'],
};

export function backColors(deckColor) {
  return BACKS[String(deckColor || '').toLowerCase()] || BACKS.black;
}

// One card as SVG markup, 50 x 70 view box. Face cards get a framed letter instead of artwork.
export function cardSvg(code, { fourColor = false, deckColor = 'black' } = {}) {
  if (!isCard(code)) {
    const key = String(deckColor || 'black').toLowerCase();
    const [base, line] = backColors(key);
    const id = `cardback-${BACKS[key] ? key : 'black'}`;
    return (
      '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 50 70" class="card-svg">' +
      `<defs><pattern id="${id}" width="8" height="8" patternUnits="userSpaceOnUse" patternTransform="rotate(45)">` +
      `<rect width="8" height="8" fill="${base}"/><path d="M0 0 H8 M0 0 V8" stroke="${line}" stroke-width="1.6"/></pattern></defs>` +
      '<rect x="0.5" y="0.5" width="49" height="69" rx="5" fill="#f6f1e3" stroke="#8a7a55"/>' +
      `<rect x="3" y="3" width="44" height="64" rx="3" fill="url(#${id})"/>` +
      '<rect x="3" y="3" width="44" height="64" rx="3" fill="none" stroke="#d4b35f" stroke-width="1.2"/>' +
      `<circle cx="25" cy="35" r="8" fill="${base}" stroke="#d4b35f" stroke-width="1.5"/>` +
      '<text x="25" y="39.5" font-size="12" font-weight="700" text-anchor="middle" fill="#d4b35f" font-family="Georgia,serif">C</text>' +
      '</svg>'
    );
  }
  const rank = RANK_LABEL[code[0]] || code[0];
  const suit = code[1];
  const color = suitColor(suit, fourColor);
  const glyph = SUIT_GLYPH[suit];
  const face = 'JQK'.includes(code[0]);
  const centre = face
    ? `<rect x="13" y="22" width="24" height="34" rx="2" fill="none" stroke="${color}" stroke-width="1"/>` +
      `<text x="25" y="46" font-size="20" font-weight="700" text-anchor="middle" fill="${color}" font-family="Georgia,serif">${code[0]}</text>`
    : `<text x="30" y="58" font-size="30" text-anchor="middle" fill="${color}" font-family="DejaVu Sans,sans-serif">${glyph}</text>`;
  return (
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 50 70" class="card-svg">' +
    '<rect x="0.5" y="0.5" width="49" height="69" rx="5" fill="#fffdf7" stroke="#9a8f78"/>' +
    `<text x="4" y="20" font-size="${rank.length > 1 ? 16 : 19}" font-weight="700" fill="${color}" font-family="Arial,Helvetica,sans-serif" letter-spacing="-1">${rank}</text>` +
    `<text x="5" y="35" font-size="14" fill="${color}" font-family="DejaVu Sans,sans-serif">${glyph}</text>` +
    centre +
    '</svg>'
  );
}
