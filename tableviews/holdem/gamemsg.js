// The game messages of the server (the children of a "gaaction"): each updates the table, the
// hand history of the current hand, and the player's own statistics.

import { gameKey, gameInfo, LIMIT_TITLE, stageOfStreet, isPastFirstRound } from './games.js';
import { parseCards, parseUp } from './cards.js';
import { tableAmount } from './money.js';
import {
  attrInt, attrStr, attrAmount, attrFlag, send, effect, isReplay, mySeat, seatFromElement,
  turnFromElement, potFromElement, addHistory, addChat, setNotice, requestAvatar, sendAction,
} from './state.js';
import { onTimeBank, askAttention } from './timebank.js';
import { onBlinds, resendChoices, sittingOutNow } from './blinds.js';

const money = (ctx, cents) => tableAmount(cents, ctx.state.table);
const seatName = (ctx, n) => {
  const s = ctx.state.table && ctx.state.table.seatMap[n];
  return s ? s.name : `Seat ${n}`;
};

function stakesFrom(el, into) {
  for (const key of ['sb', 'bb', 'ante', 'bringin', 'smallbet', 'bigbet']) {
    if (el.attrs[key] !== undefined) into[key] = Math.max(0, attrAmount(el, key));
  }
}

function snapshot(ctx, el) {
  const key = gameKey(el.attrs.game, el.attrs.pokertype);
  const info = gameInfo(key);
  const board = parseCards(el.attrs.board);
  const table = {
    game: key,
    title: info.title,
    pokertype: attrInt(el, 'pokertype', info.pokertype) || info.pokertype,
    hole: info.hole,
    hasBoard: info.board,
    stud: info.stud,
    hilo: info.hilo,
    limit: ['fl', 'pl', 'nl'].includes(el.attrs.limit) ? el.attrs.limit : 'nl',
    seats: Math.max(2, Math.min(10, attrInt(el, 'seats', 9))),
    name: attrStr(el, 'name', ctx.state.processName),
    currency: attrInt(el, 'currency'),
    sign: attrStr(el, 'sign'),
    // The smallest amount the table deals in (cents); 0 when the server does not say.
    chipunit: Math.max(0, attrAmount(el, 'chipunit')),
    sb: 0, bb: 0, ante: 0, bringin: 0, smallbet: 0, bigbet: 0,
    minbuyin: Math.max(0, attrAmount(el, 'minbuyin')),
    maxbuyin: Math.max(0, attrAmount(el, 'maxbuyin')),
    turntime: attrInt(el, 'turntime', 20),
    tournament: attrFlag(el, 'tournament'),
    handid: attrInt(el, 'handid'),
    dealer: attrInt(el, 'dealer'),
    street: attrStr(el, 'street'),
    board: info.board ? board.slice(0, 5) : [],
    seatMap: {},
    pots: [],
    turn: null,
    handOver: false,
  };
  stakesFrom(el, table);
  for (const child of el.children) {
    if (child.name === 'seat') {
      const n = attrInt(child, 'n');
      if (n >= 1 && n <= table.seats) table.seatMap[n] = seatFromElement(child, n);
    } else if (child.name === 'pot') {
      table.pots.push(potFromElement(child));
    } else if (child.name === 'turn') {
      table.turn = turnFromElement(child, ctx.now);
      table.turn.id = ++ctx.state.turnCount;
    }
  }
  return table;
}

function onSnapshot(ctx, el) {
  const state = ctx.state;
  const sameHand = state.table && state.hand && state.table.handid === attrInt(el, 'handid');
  state.table = snapshot(ctx, el);
  if (!sameHand) state.hand = null;
  state.closing = false;
  if (isReplay(state)) return;
  if (!state.started) {
    state.started = true;
    send(ctx, 'gamestarted');
  }
  send(ctx, 'getuserbalance', { id: String(state.table.currency) });
  send(ctx, 'waitingliststatus');
  for (const seat of Object.values(state.table.seatMap)) requestAvatar(ctx, seat);
  resendChoices(ctx);
  if (state.table.turn) onTurnStarted(ctx);
}

function onClose(ctx, el) {
  if (ctx.state.closing) return;
  ctx.state.closing = true;
  const reason = attrStr(el, 'reason');
  send(ctx, 'gamefinished', reason ? { reason } : {});
}

function onSit(ctx, el) {
  const t = ctx.state.table;
  if (!t) return;
  const n = attrInt(el, 'seat');
  if (n < 1 || n > t.seats) return;
  const seat = seatFromElement(el, n);
  t.seatMap[n] = seat;
  addChat(ctx, { kind: 'dealer', text: `${seat.name} sits down at seat ${n}` });
  requestAvatar(ctx, seat);
  if (seat.userid > 0 && seat.userid === ctx.state.user.id) {
    ctx.state.buyIn = null;
    if (!isReplay(ctx.state)) {
      send(ctx, 'sitdown');
      askBalance(ctx);
    }
  }
  effect(ctx, 'sound', { name: 'sit' });
}

function onStand(ctx, el) {
  const t = ctx.state.table;
  if (!t) return;
  const n = attrInt(el, 'seat');
  const seat = t.seatMap[n];
  if (!seat) return;
  addChat(ctx, { kind: 'dealer', text: `${seat.name} leaves the table` });
  const mine = n === mySeat(ctx.state);
  delete t.seatMap[n];
  if (mine) {
    ctx.state.buyIn = null;
    ctx.state.confirm = null;
    askBalance(ctx);
  }
}

// The buy-in moved money between the balance and the table: the client asks the server again.
function askBalance(ctx) {
  const t = ctx.state.table;
  if (t && !isReplay(ctx.state)) send(ctx, 'getuserbalance', { id: String(t.currency) });
}

function onSitOut(ctx, el) {
  const seat = ctx.state.table && ctx.state.table.seatMap[attrInt(el, 'seat')];
  if (!seat) return;
  if (attrFlag(el, 'value')) {
    seat.state = 'sitout';
    if (seat.n === mySeat(ctx.state)) sittingOutNow(ctx.state);
  } else if (seat.state === 'sitout') seat.state = 'waiting';
}

function onStack(ctx, el) {
  const seat = ctx.state.table && ctx.state.table.seatMap[attrInt(el, 'seat')];
  if (!seat) return;
  seat.stack = Math.max(0, attrAmount(el, 'value'));
  if (seat.n === mySeat(ctx.state)) {
    if (seat.stack > 0 && ctx.state.buyIn && ctx.state.buyIn.rebuy) ctx.state.buyIn = null;
    askBalance(ctx);
  }
}

// The player lost every chip: the buy-in window offers to add chips before the seat is given up.
function onRebuy(ctx, el) {
  const state = ctx.state;
  const t = state.table;
  const n = attrInt(el, 'seat');
  if (!t || isReplay(state) || n !== mySeat(state) || t.tournament) return;
  const seconds = Math.max(0, attrInt(el, 'time'));
  const balance = state.balance && state.balance.id === t.currency ? state.balance.value : t.maxbuyin;
  const amount = Math.max(t.minbuyin, Math.min(t.maxbuyin > 0 ? t.maxbuyin : balance, balance));
  state.buyIn = { seat: n, amount, pending: false, rebuy: true, until: seconds > 0 ? ctx.now + seconds * 1000 : 0 };
  askBalance(ctx);
  effect(ctx, 'sound', { name: 'turn' });
  if (!state.windowActive) send(ctx, 'windowstate');
}

function onHandStart(ctx, el) {
  const state = ctx.state;
  const t = state.table;
  if (!t) return;
  t.handid = attrInt(el, 'handid');
  t.dealer = attrInt(el, 'dealer', t.dealer);
  stakesFrom(el, t);
  t.board = [];
  t.pots = [];
  t.turn = null;
  t.street = t.stud ? '3rd' : 'preflop';
  t.handOver = false;
  const dealt = new Set();
  for (const p of el.children.filter((c) => c.name === 'player')) {
    const n = attrInt(p, 'seat');
    dealt.add(n);
    if (t.seatMap[n] && p.attrs.stack !== undefined) t.seatMap[n].stack = attrAmount(p, 'stack');
  }
  for (const seat of Object.values(t.seatMap)) {
    Object.assign(seat, { bet: 0, cards: [], up: [], action: '', shown: null, won: 0 });
    if (dealt.has(seat.n)) seat.state = 'active';
    else if (seat.state !== 'sitout') seat.state = 'waiting';
  }
  state.history = [];
  state.preAction = null;
  const limit = LIMIT_TITLE[t.limit] || '';
  const stakes = t.limit === 'fl' ? `${money(ctx, t.smallbet)}/${money(ctx, t.bigbet)}` : `${money(ctx, t.sb)}/${money(ctx, t.bb)}`;
  addHistory(ctx, `Hand #${t.handid}: ${t.title} ${limit} (${stakes}) - ${t.name}`);
  if (t.dealer) addHistory(ctx, `Seat ${t.dealer} is the button`);
  for (const n of [...dealt].sort((a, b) => a - b)) {
    const s = t.seatMap[n];
    if (s) addHistory(ctx, `Seat ${n}: ${s.name} (${money(ctx, s.stack)})`);
  }
  const me = mySeat(state);
  const info = gameInfo(t.game);
  state.hand = {
    id: t.handid,
    dealtIn: me > 0 && dealt.has(me),
    highBet: 0,
    aggressions: 0,
    foldedOn: '',
    sawFirst: false,
    showdown: false,
    won: false,
  };
  if (state.hand.dealtIn && !isReplay(state)) {
    send(ctx, 'newhand', { handid: String(t.handid) });
    send(ctx, 'gamestats', {
      name: 'gamestarted', pokertype: String(t.pokertype), gamename: info.title,
      flopname: info.flopname, winflopname: info.winflopname,
    }, info.stages.map((stage) => ({ name: 'stage', attrs: { name: stage }, children: [] })));
  }
  effect(ctx, 'sound', { name: 'shuffle' });
}

function onPost(ctx, el) {
  const t = ctx.state.table;
  const seat = t && t.seatMap[attrInt(el, 'seat')];
  if (!seat) return;
  const type = attrStr(el, 'type');
  const amount = Math.max(0, attrAmount(el, 'amount'));
  if (el.attrs.stack !== undefined) seat.stack = attrAmount(el, 'stack');
  else seat.stack = Math.max(0, seat.stack - amount);
  if (type === 'ante') {
    // Antes go straight into the middle.
    if (t.pots.length === 0) t.pots.push({ n: 0, amount: 0, seats: [] });
    t.pots[0].amount += amount;
  } else {
    seat.bet += amount;
    if (ctx.state.hand && seat.bet > ctx.state.hand.highBet) {
      ctx.state.hand.highBet = seat.bet;
      if (type === 'bb') ctx.state.hand.aggressions = 1;
    }
  }
  const words = { sb: 'posts small blind', bb: 'posts big blind', ante: 'posts ante', dead: 'posts dead blind' };
  addHistory(ctx, `${seat.name} ${words[type] || 'posts'} ${money(ctx, amount)}`);
  effect(ctx, 'sound', { name: 'chip', seat: seat.n });
}

function onDeal(ctx, el) {
  const t = ctx.state.table;
  const seat = t && t.seatMap[attrInt(el, 'seat')];
  if (!seat) return;
  const cards = parseCards(el.attrs.cards);
  const up = el.attrs.up === undefined ? cards.map(() => false) : parseUp(el.attrs.up, cards.length);
  // A seat never holds more cards than the game deals.
  const room = Math.max(0, t.hole - seat.cards.length);
  seat.cards.push(...cards.slice(0, room));
  seat.up.push(...up.slice(0, room));
  if (seat.n === mySeat(ctx.state) && cards.some((c) => c !== 'xx')) {
    addHistory(ctx, `Dealt to ${seat.name} [${seat.cards.filter((c) => c !== 'xx').join(' ')}]`);
  } else if (up.some(Boolean)) {
    addHistory(ctx, `Dealt to ${seat.name} [${cards.filter((_, i) => up[i]).join(' ')}]`);
  }
  effect(ctx, 'sound', { name: 'card', seat: seat.n });
}

// A decision the player chose before the turn came: "check/fold", "check" or "call any".
// It is used once, and only in the form the turn allows; otherwise the player decides.
function preActionDecision(kind, options) {
  const has = (o) => options.includes(o);
  if (kind === 'checkfold') return has('check') ? 'check' : has('fold') ? 'fold' : '';
  if (kind === 'check') return has('check') ? 'check' : '';
  if (kind === 'callany') return has('call') ? 'call' : has('check') ? 'check' : '';
  return '';
}

function onTurnStarted(ctx) {
  const state = ctx.state;
  const turn = state.table.turn;
  if (!turn || isReplay(state)) return;
  if (turn.seat !== mySeat(state)) return;
  const pre = state.preAction;
  state.preAction = null;
  const decision = pre ? preActionDecision(pre, turn.options) : '';
  if (decision && state.connected && !state.closing) {
    turn.acted = true;
    sendAction(ctx, 'act', { type: decision });
    return;
  }
  effect(ctx, 'sound', { name: 'turn' });
  if (!state.windowActive) send(ctx, 'windowstate');
  askAttention(ctx, 'turn');
}

function onTurn(ctx, el) {
  const t = ctx.state.table;
  if (!t) return;
  t.turn = turnFromElement(el, ctx.now);
  t.turn.id = ++ctx.state.turnCount;
  onTurnStarted(ctx);
}

const ACTION_WORDS = {
  fold: 'folds', check: 'checks', call: 'calls', bet: 'bets', raise: 'raises to', bringin: 'brings in for', allin: 'is all-in',
};

// The statistics' name for the player's own action: a raise over a raise is a re-raise; an
// all-in counts as the call, bet or raise it amounts to.
function statsAction(hand, type, newBet) {
  let kind = type;
  if (type === 'allin') kind = newBet > hand.highBet ? (hand.highBet > 0 ? 'raise' : 'bet') : 'call';
  if (kind === 'raise' && hand.aggressions >= 2) kind = 'reraise';
  return kind;
}

function onAction(ctx, el) {
  const state = ctx.state;
  const t = state.table;
  const seat = t && t.seatMap[attrInt(el, 'seat')];
  if (!seat) return;
  const type = attrStr(el, 'type');
  const amount = Math.max(0, attrAmount(el, 'amount'));
  const newBet = el.attrs.bet !== undefined ? attrAmount(el, 'bet') : seat.bet + amount;
  const hand = state.hand;
  if (hand && seat.n === mySeat(state) && hand.dealtIn && type !== 'bringin' && !isReplay(state)) {
    send(ctx, 'gamestats', { name: 'gameaction', pokertype: String(t.pokertype), action: statsAction(hand, type, newBet) });
    if (type === 'fold') hand.foldedOn = stageOfStreet(t.street);
  }
  if (hand && newBet > hand.highBet) {
    if (type !== 'bringin') hand.aggressions += 1;
    hand.highBet = newBet;
  }
  seat.bet = newBet;
  seat.stack = el.attrs.stack !== undefined ? Math.max(0, attrAmount(el, 'stack')) : Math.max(0, seat.stack - amount);
  if (type === 'fold') seat.state = 'folded';
  else if (type === 'allin' || seat.stack === 0) seat.state = 'allin';
  seat.action = type === 'raise' ? 'raise' : type;
  if (t.turn && t.turn.seat === seat.n) t.turn = null;
  const tail = ['call', 'bet', 'raise', 'bringin', 'allin'].includes(type) ? ` ${money(ctx, type === 'raise' ? newBet : amount)}` : '';
  const timeout = attrFlag(el, 'timeout') ? ' (timed out)' : '';
  addHistory(ctx, `${seat.name} ${ACTION_WORDS[type] || type}${tail}${timeout}`);
  effect(ctx, 'sound', { name: type === 'fold' ? 'fold' : type === 'check' ? 'check' : 'chip', seat: seat.n });
}

function onReturn(ctx, el) {
  const seat = ctx.state.table && ctx.state.table.seatMap[attrInt(el, 'seat')];
  if (!seat) return;
  const amount = Math.max(0, attrAmount(el, 'amount'));
  seat.bet = Math.max(0, seat.bet - amount);
  seat.stack = el.attrs.stack !== undefined ? attrAmount(el, 'stack') : seat.stack + amount;
  addHistory(ctx, `Uncalled bet of ${money(ctx, amount)} returned to ${seat.name}`);
}

// Moves the bets into the middle. The server's "pots" message that follows gives the exact split;
// until then the main pot shows the sum so the chips never vanish from the screen.
function collectBets(t) {
  const bets = Object.values(t.seatMap).reduce((sum, s) => sum + s.bet, 0);
  if (bets > 0) {
    if (t.pots.length === 0) t.pots.push({ n: 0, amount: 0, seats: [] });
    t.pots[t.pots.length - 1].amount += bets;
  }
  for (const s of Object.values(t.seatMap)) {
    s.bet = 0;
    if (s.action !== 'fold' && s.action !== 'allin') s.action = '';
  }
}

const STREET_TITLE = {
  flop: 'FLOP', turn: 'TURN', river: 'RIVER', showdown: 'SHOW DOWN',
  '4th': '4th STREET', '5th': '5th STREET', '6th': '6th STREET', '7th': '7th STREET',
};

function onStreet(ctx, el) {
  const state = ctx.state;
  const t = state.table;
  if (!t) return;
  collectBets(t);
  t.turn = null;
  const name = attrStr(el, 'name');
  t.street = name;
  const cards = t.hasBoard ? parseCards(el.attrs.cards).slice(0, 5 - t.board.length) : [];
  t.board.push(...cards);
  const hand = state.hand;
  if (hand) {
    hand.highBet = 0;
    hand.aggressions = 0;
    const me = t.seatMap[mySeat(state)];
    if (hand.dealtIn && me && me.state !== 'folded' && isPastFirstRound(name)) hand.sawFirst = true;
  }
  const board = t.board.length ? ` [${t.board.join(' ')}]` : '';
  addHistory(ctx, `*** ${STREET_TITLE[name] || name.toUpperCase()} ***${board}`);
  if (cards.length) effect(ctx, 'sound', { name: 'card' });
  effect(ctx, 'collect');
}

// The server sends the pots right after it collected the bets: they hold every chip put in, so
// the bets in front of the seats are in them now.
function onPots(ctx, el) {
  const t = ctx.state.table;
  if (!t) return;
  t.pots = el.children.filter((c) => c.name === 'pot').map(potFromElement);
  if (t.handid > 0) for (const s of Object.values(t.seatMap)) s.bet = 0;
}

function onShow(ctx, el) {
  const state = ctx.state;
  const seat = state.table && state.table.seatMap[attrInt(el, 'seat')];
  if (!seat) return;
  const cards = parseCards(el.attrs.cards);
  if (cards.length) {
    seat.cards = cards;
    seat.up = cards.map(() => true);
  }
  seat.shown = { hand: attrStr(el, 'hand'), best: parseCards(el.attrs.best), low: attrStr(el, 'low') };
  if (state.hand && seat.n === mySeat(state)) state.hand.showdown = true;
  const low = seat.shown.low ? `, low ${seat.shown.low}` : '';
  addHistory(ctx, `${seat.name} shows [${cards.join(' ')}] ${seat.shown.hand}${low}`.trim());
}

function onMuck(ctx, el) {
  const seat = ctx.state.table && ctx.state.table.seatMap[attrInt(el, 'seat')];
  if (!seat) return;
  seat.state = 'folded';
  seat.action = 'muck';
  addHistory(ctx, `${seat.name} mucks`);
}

function onWin(ctx, el) {
  const state = ctx.state;
  const t = state.table;
  const seat = t && t.seatMap[attrInt(el, 'seat')];
  if (!seat) return;
  collectBets(t);
  const amount = Math.max(0, attrAmount(el, 'amount'));
  const kind = attrStr(el, 'kind', 'all');
  const potN = attrInt(el, 'pot');
  seat.won += amount;
  if (el.attrs.stack !== undefined) seat.stack = attrAmount(el, 'stack');
  else seat.stack += amount;
  // The pots stay on the felt whole until the next hand, beside what each winner took.
  t.turn = null;
  if (state.hand && seat.n === mySeat(state)) state.hand.won = true;
  const potName = potN > 0 ? `side pot ${potN}` : t.pots.length > 1 ? 'the main pot' : 'the pot';
  const half = kind === 'hi' ? ' (high)' : kind === 'lo' ? ' (low)' : '';
  const hand = attrStr(el, 'hand');
  addHistory(ctx, `${seat.name} wins ${money(ctx, amount)} from ${potName}${half}${hand ? ` with ${hand}` : ''}`);
  effect(ctx, 'sound', { name: 'win', seat: seat.n });
  effect(ctx, 'award', { seat: seat.n });
}

function onHandEnd(ctx, el) {
  const state = ctx.state;
  const t = state.table;
  if (!t) return;
  for (const p of el.children.filter((c) => c.name === 'player')) {
    const seat = t.seatMap[attrInt(p, 'seat')];
    if (seat && p.attrs.stack !== undefined) seat.stack = attrAmount(p, 'stack');
  }
  t.turn = null;
  t.handOver = true;
  const hand = state.hand;
  if (hand && hand.dealtIn && !isReplay(state)) {
    const me = t.seatMap[mySeat(state)];
    const showdown = hand.showdown || (t.street === 'showdown' && me && me.state !== 'folded');
    send(ctx, 'gamestats', {
      name: 'gamefinished',
      pokertype: String(t.pokertype),
      result: hand.won ? 'won' : 'lose',
      showdowncount: showdown ? '1' : '0',
      winshowdowncount: showdown && hand.won ? '1' : '0',
      flopparticipate: hand.sawFirst ? '1' : '0',
      foldon: hand.foldedOn || 'no fold',
    });
  }
  if (hand) hand.dealtIn = false;
  state.preAction = null;
  addHistory(ctx, `Hand #${attrInt(el, 'handid', t.handid)} is over`);
}

function onChat(ctx, el) {
  const kind = attrStr(el, 'kind', 'player') === 'dealer' ? 'dealer' : 'player';
  const text = attrStr(el, 'text').slice(0, 500);
  if (!text) return;
  const userid = attrInt(el, 'userid');
  addChat(ctx, { kind, name: attrStr(el, 'name'), userid, text });
  const t = ctx.state.table;
  if (kind === 'player' && t) {
    const seat = Object.values(t.seatMap).find((s) => s.userid === userid && userid > 0);
    if (seat) seat.bubble = { text, until: ctx.now + 5000 };
  }
  if (kind === 'player') effect(ctx, 'sound', { name: 'chat' });
}

function onLevel(ctx, el) {
  const t = ctx.state.table;
  if (!t) return;
  stakesFrom(el, t);
  const ante = t.ante > 0 ? `, ante ${money(ctx, t.ante)}` : '';
  addChat(ctx, { kind: 'dealer', text: `Blinds are now ${money(ctx, t.sb)}/${money(ctx, t.bb)}${ante} (level ${attrInt(el, 'n')})` });
}

function onFinish(ctx, el) {
  const place = attrInt(el, 'place');
  const prize = attrAmount(el, 'prize');
  const won = prize > 0 ? ` and won ${money(ctx, prize)}` : '';
  setNotice(ctx, `You finished the tournament in place ${place}${won}.`, 'info', 0);
}

function onError(ctx, el) {
  const text = attrStr(el, 'text') || 'The server refused the request.';
  setNotice(ctx, text, 'error');
  // A refused decision gives the turn back to the player.
  const t = ctx.state.table;
  if (t && t.turn) t.turn.acted = false;
  if (ctx.state.buyIn) ctx.state.buyIn.pending = false;
}

export const GAME_HANDLERS = {
  procinit: onSnapshot,
  procstate: onSnapshot,
  procclose: onClose,
  sit: onSit,
  stand: onStand,
  sitout: onSitOut,
  blinds: onBlinds,
  stack: onStack,
  rebuy: onRebuy,
  handstart: onHandStart,
  post: onPost,
  deal: onDeal,
  turn: onTurn,
  timebank: onTimeBank,
  action: onAction,
  return: onReturn,
  street: onStreet,
  pots: onPots,
  show: onShow,
  muck: onMuck,
  win: onWin,
  handend: onHandEnd,
  chat: onChat,
  level: onLevel,
  finish: onFinish,
  error: onError,
};

export function applyGameElement(ctx, el) {
  const handler = GAME_HANDLERS[el.name];
  if (handler) handler(ctx, el);
}

// Used by the client handlers when the player closes the table.
export function leaveTable(ctx) {
  if (!isReplay(ctx.state) && ctx.state.table) sendAction(ctx, 'procleave');
}

