// Draws the table from the view's state. Seats, cards, bets and pots are rebuilt as markup on each
// change (the table is small); inputs the player may be typing in are only touched when their
// value must change, so focus and caret survive.

import { escapeXml as esc } from './xml.js';
import { cardSvg, isCard } from './cards.js';
import { tableAmount, tableShortAmount } from './money.js';
import { seatPositions, betPosition, LIMIT_TITLE, STAGE } from './games.js';
import { mySeat } from './state.js';
import { potTotal } from './betting.js';
import { turnTimerHtml } from './timebank.js';
import { seatHudHtml } from './hud.js';

const TOP_HALF_Y = 170;

// A player without a picture shows a neutral silhouette: letters on a round token would read
// as the dealer button or a blind.
const SILHOUETTE =
  '<svg class="silhouette" viewBox="0 0 46 46" aria-hidden="true">' +
  '<circle cx="23" cy="17" r="8.5"/><path d="M7 41c1.5-9.5 8-14.5 16-14.5S37.5 31.5 39 41z"/></svg>';

// Pictures the page could not load; they are left out from then on.
export const brokenImages = new Set();

// Picture paths name a file in the client's cache folder, which is the view's own folder.
export function avatarUrl(path) {
  const name = String(path || '').split(/[\\/]/).pop();
  return /^[A-Za-z0-9_][A-Za-z0-9_.-]*$/.test(name) && !brokenImages.has(name) ? name : '';
}

// Cards drawn before in this hand; only cards new to the table get the dealing animation, so
// redrawing the table (the turn clock does it often) never replays it.
const seenCards = { hand: -1, keys: new Set() };

function freshClass(table, key) {
  if (seenCards.hand !== table.handid) {
    seenCards.hand = table.handid;
    seenCards.keys.clear();
  }
  if (seenCards.keys.has(key)) return '';
  seenCards.keys.add(key);
  return ' fresh';
}

function cardHtml(code, opts, extra = '') {
  return `<div class="card ${isCard(code) ? 'face' : 'back'} ${extra}">${cardSvg(code, opts)}</div>`;
}

function deckOptions(state) {
  return { fourColor: state.options.Use4ColorsDeck === '1', deckColor: state.options.DeckColor };
}

function chipsHtml(cents) {
  // A short stack of chips whose colours follow the amount's size.
  const count = Math.min(5, 1 + Math.floor(Math.log10(Math.max(1, cents / 100)) * 1.5));
  const colour = cents >= 100000 ? 'black' : cents >= 10000 ? 'purple' : cents >= 2500 ? 'green' : cents >= 500 ? 'red' : 'blue';
  return `<span class="chipstack">${`<i class="chip ${colour}"></i>`.repeat(count)}</span>`;
}

function seatCardsHtml(state, seat, table, mine) {
  // Other players' folded cards leave the table; the player's own stay, dimmed.
  if (!seat.cards.length || (seat.state === 'folded' && !mine)) return '';
  const opts = deckOptions(state);
  const layout = table.stud ? 'stud' : `hole${Math.min(seat.cards.length, 4)}`;
  const cards = seat.cards
    .map((c, i) => {
      const up = seat.up[i];
      const best = seat.shown && seat.shown.best.includes(c) ? ' best' : '';
      const down = table.stud && !up ? ' down' : '';
      const own = mine && !up && c !== 'xx' ? ' own' : '';
      return cardHtml(c, opts, `${down}${own}${best}${freshClass(table, `${seat.n}:${i}:${c}`)}`);
    })
    .join('');
  return `<div class="hand ${layout}">${cards}</div>`;
}

// The colour label of the player's notes about this seat's player, as a dot before the name.
function noteDot(state, seat) {
  const known = seat.userid > 0 && state.noteLabels[seat.userid];
  if (!known) return '';
  const entry = state.labelPalette.find((l) => l.id === known.label);
  const title = entry ? entry.name : 'Note label';
  return `<span class="notedot" data-label="${known.label}" style="background:${esc(known.color)}" title="${esc(title)}"></span>`;
}

function seatHtml(state, table, seat, pos, now, me) {
  const turn = table.turn;
  const acting = turn && turn.seat === seat.n;
  const top = pos.y < TOP_HALF_Y;
  const classes = ['seat', top ? 'upper' : 'lower'];
  if (acting) classes.push('acting');
  if (seat.state === 'folded') classes.push('folded');
  if (seat.state === 'sitout') classes.push('sitout');
  if (seat.n === me) classes.push('me');
  if (seat.won > 0) classes.push('winner');
  const avatar = avatarUrl(state.avatars[seat.userid]);
  const note = seat.userid > 0 && seat.n !== me
    ? `<button class="noteicon${state.notes[seat.userid] ? ' has' : ''}" data-notes="${seat.userid}" title="Notes about ${esc(seat.name)}">&#9998;</button>`
    : '';
  const timer = acting ? turnTimerHtml(turn, now) : '';
  const status = seat.state === 'sitout' ? 'Sitting out'
    : seat.state === 'allin' ? 'All-in'
      : seat.state === 'waiting' && seat.waitbb ? 'Waiting for BB'
        : tableAmount(seat.stack, table);
  const tag = seat.action && seat.action !== 'allin' && !acting ? `<div class="actiontag ${esc(seat.action)}">${esc(actionWord(seat.action))}</div>` : '';
  let shown = '';
  if (seat.won > 0) shown += `<div class="wonlabel">Wins ${esc(tableAmount(seat.won, table))}</div>`;
  if (seat.shown && seat.shown.hand) shown += `<div class="showhand">${esc(seat.shown.hand)}</div>`;
  if (seat.shown && seat.shown.low) shown += `<div class="showhand low">Low: ${esc(seat.shown.low)}</div>`;
  if (shown) shown = `<div class="result">${shown}</div>`;
  const bubble = state.options.EnableChatBubbles === '1' && seat.bubble && seat.bubble.until > now
    ? `<div class="bubble">${esc(seat.bubble.text)}</div>` : '';
  return (
    `<div class="${classes.join(' ')}" data-seat="${seat.n}" style="left:${pos.x}px;top:${pos.y}px">` +
    seatCardsHtml(state, seat, table, seat.n === me) +
    // The silhouette stays underneath, so a picture that is missing or broken still leaves a face.
    `<div class="avatar">${SILHOUETTE}${avatar ? `<img src="${esc(avatar)}" alt="">` : ''}</div>` +
    `<div class="plate"><div class="name">${noteDot(state, seat)}${esc(seat.name)}</div><div class="stack">${esc(status)}</div></div>` +
    timer + note + tag + shown + bubble + seatHudHtml(state, seat, pos.x > STAGE.width / 2) +
    '</div>'
  );
}

const ACTION_WORDS = { fold: 'Fold', check: 'Check', call: 'Call', bet: 'Bet', raise: 'Raise', bringin: 'Bring-in', muck: 'Muck' };
function actionWord(action) {
  return ACTION_WORDS[action] || action;
}

function emptySeatHtml(state, table, n, pos, me) {
  const canSit = me === 0 && !table.tournament && state.rhand === 0;
  const highlight = state.waiting.sitAllowed ? ' offered' : '';
  const inner = canSit ? `<button class="sitbutton${highlight}" data-sit="${n}">Sit here</button>` : '<span>Empty seat</span>';
  return `<div class="emptyseat" style="left:${pos.x}px;top:${pos.y}px">${inner}</div>`;
}

// The dealer button lies beside the seat's bet, turned a little clockwise so the two never meet.
function dealerPosition(pos) {
  const b = betPosition(pos);
  const dx = b.x - pos.x;
  const dy = b.y - pos.y;
  const len = Math.hypot(dx, dy) || 1;
  return { x: Math.round(b.x - (dy / len) * 40), y: Math.round(b.y + (dx / len) * 40) };
}

export function seatsHtml(state, now) {
  const table = state.table;
  if (!table) return '';
  const me = mySeat(state);
  const positions = seatPositions(table.seats, me);
  let html = '';
  for (let n = 1; n <= table.seats; n++) {
    const seat = table.seatMap[n];
    const pos = positions[n];
    html += seat ? seatHtml(state, table, seat, pos, now, me) : emptySeatHtml(state, table, n, pos, me);
    if (seat && seat.bet > 0) {
      const b = betPosition(pos, n === me);
      html += `<div class="betchips" data-seat="${n}" style="left:${b.x}px;top:${b.y}px">${chipsHtml(seat.bet)}<span>${esc(tableShortAmount(seat.bet, table))}</span></div>`;
    }
    // Stud has no button.
    if (table.dealer === n && !table.stud) {
      const d = dealerPosition(pos);
      html += `<div class="dealerbutton" title="Dealer" style="left:${d.x}px;top:${d.y}px"><span>D</span></div>`;
    }
  }
  return html;
}

export function boardHtml(state) {
  const table = state.table;
  if (!table || !table.hasBoard) return '';
  const opts = deckOptions(state);
  const best = new Set();
  for (const s of Object.values(table.seatMap)) if (s.won > 0 && s.shown) s.shown.best.forEach((c) => best.add(c));
  let html = '';
  for (let i = 0; i < 5; i++) {
    const c = table.board[i];
    html += c ? cardHtml(c, opts, `${best.has(c) ? 'best' : ''}${freshClass(table, `board:${i}:${c}`)}`) : '<div class="card slot"></div>';
  }
  return html;
}

// Main pot first, then each side pot, and the total of everything in the middle.
export function potsView(table) {
  if (!table) return { total: 0, pots: [] };
  const pots = (table.pots || [])
    .filter((p) => p.amount > 0)
    .sort((a, b) => a.n - b.n)
    .map((p, i) => ({ label: i === 0 ? 'Main pot' : `Side pot ${i}`, amount: p.amount }));
  return { total: potTotal(table), pots };
}

export function potsHtml(state) {
  const table = state.table;
  if (!table) return '';
  const view = potsView(table);
  if (view.total === 0) return '';
  const items = view.pots
    .map((p) => `<div class="pot">${chipsHtml(p.amount)}<span class="potlabel">${esc(p.label)}</span> <b>${esc(tableAmount(p.amount, table))}</b></div>`)
    .join('');
  return `<div class="pottotal">Pot: ${esc(tableAmount(view.total, table))}</div><div class="potlist">${items}</div>`;
}

export function titleText(state) {
  const t = state.table;
  const name = t ? t.name : state.processName;
  if (!t) return esc(`${state.subcategoryName} ${name}`.trim());
  const stakes = t.limit === 'fl'
    ? `${tableAmount(t.smallbet, t)}/${tableAmount(t.bigbet, t)}`
    : `${tableAmount(t.sb, t)}/${tableAmount(t.bb, t)}`;
  const ante = t.ante > 0 ? ` ante ${tableAmount(t.ante, t)}` : '';
  const hand = t.handid > 0 ? ` &middot; Hand #${t.handid}` : '';
  const replay = state.rhand > 0 ? ' &middot; Replay' : '';
  return `<b>${esc(name)}</b> &middot; ${esc(t.title)} ${esc(LIMIT_TITLE[t.limit] || '')} ${esc(stakes)}${esc(ante)}${hand}${replay}`;
}

export function chatHtml(state) {
  const mode = state.options.ChatMode;
  return state.chat
    .filter((line) => mode !== '0' && (mode !== '1' || line.kind === 'dealer'))
    .map((line) =>
      line.kind === 'dealer'
        ? `<div class="line dealer">Dealer: ${esc(line.text)}</div>`
        : `<div class="line"><b>${esc(line.name)}:</b> ${esc(line.text)}</div>`)
    .join('');
}

export function historyHtml(state) {
  return state.history.map((line) => `<div class="line${line.startsWith('***') ? ' street' : ''}">${esc(line)}</div>`).join('');
}
