// The view's state and the helpers every message handler shares. Handlers receive a context
// { state, out, events, now }: they change `state` (a private copy), append message texts for the
// client to `out`, and append sounds and other one-off effects to `events`.

import { xml } from './xml.js';
import { parseAmount } from './money.js';
import { parseCards, parseUp } from './cards.js';

export const VIEW_VERSION = '1.0';
export const VIEW_SIZE = { width: 784, height: 552 };
export const CHAT_LIMIT = 100;

export const DEFAULT_OPTIONS = {
  DeckColor: 'black',
  Use4ColorsDeck: '0',
  EnableAnimation: '1',
  EnableChatBubbles: '0',
  EnableSounds: '1',
  ReverseStereoPanning: '0',
  ChatMode: '2',
  // "Leave" while seated with chips asks first; "0" leaves at once.
  ConfirmLeave: '1',
  // Cash tables: blinds owed are paid by waiting for the big blind, else posted at once.
  WaitForBigBlind: '1',
  AutoPostBlinds: '1',
  // The time bank's start and the last seconds of the player's turn sound (with EnableSounds).
  TimeBankSound: '1',
};

export function createState() {
  return {
    processId: 0,
    processName: '',
    subcategoryName: '',
    sessionId: '',
    rhand: 0,
    logos: [],
    options: { ...DEFAULT_OPTIONS },
    user: { id: 0, login: '' },
    chatAllowed: false,
    balance: null,
    windowActive: true,
    connected: true,
    waiting: { value: false, sitAllowed: false },
    notes: {},
    // Colour labels of notes by player ({ label, color }), the palette with the player's
    // names for the labels, and the players whose notes were asked for.
    noteLabels: {},
    labelPalette: [],
    notesAsked: {},
    avatars: {},
    avatarRequests: {},
    started: false,
    closing: false,
    table: null,
    chat: [],
    history: [],
    hand: null,
    notice: null,
    countdown: null,
    replay: null,
    notesEditor: null,
    buyIn: null,
    confirm: null,
    preAction: null,
    // The blind choices the player changed at this table (blinds.js).
    blindChoices: null,
    turnCount: 0,
  };
}

export function clone(state) {
  return structuredClone(state);
}

export function attrInt(el, name, fallback = 0) {
  const v = el.attrs[name];
  if (v === undefined || v === '' || !/^\s*-?\d+\s*$/.test(v)) return fallback;
  return parseInt(v, 10);
}

export function attrStr(el, name, fallback = '') {
  const v = el.attrs[name];
  return v === undefined ? fallback : String(v);
}

export function attrAmount(el, name, fallback = 0) {
  return parseAmount(el.attrs[name], fallback);
}

export function attrFlag(el, name) {
  return el.attrs[name] === '1';
}

export function send(ctx, name, attrs = {}, children = []) {
  ctx.out.push(xml(name, attrs, children));
}

// A game action for the server; the client adds the table's and the user's identity.
export function sendAction(ctx, name, attrs = {}) {
  ctx.out.push(xml('gaaction', {}, [{ name, attrs, children: [] }]));
}

export function effect(ctx, kind, data = {}) {
  ctx.events.push({ kind, ...data });
}

export function isReplay(state) {
  return state.rhand > 0;
}

export function mySeat(state) {
  const t = state.table;
  if (!t || state.user.id <= 0) return 0;
  for (const s of Object.values(t.seatMap)) if (s.userid === state.user.id) return s.n;
  return 0;
}

// A seat as the snapshot or a "sit" describes it.
export function seatFromElement(el, n) {
  const cards = parseCards(el.attrs.cards).slice(0, 7);
  return {
    n,
    userid: attrInt(el, 'userid'),
    name: attrStr(el, 'name'),
    stack: attrAmount(el, 'stack'),
    state: attrStr(el, 'state', 'waiting'),
    bet: attrAmount(el, 'bet'),
    cards,
    up: parseUp(el.attrs.up, cards.length),
    avatar: attrInt(el, 'avatar'),
    city: attrStr(el, 'city'),
    action: '',
    shown: null,
    won: 0,
    bubble: null,
    // Blinds owed (cash tables): a live big blind, a dead small blind; waiting for the big blind.
    owe: Math.max(0, attrAmount(el, 'owe')),
    dead: Math.max(0, attrAmount(el, 'dead')),
    waitbb: attrFlag(el, 'waitbb'),
  };
}

export function turnFromElement(el, now) {
  const time = Math.max(0, attrInt(el, 'time'));
  const turn = {
    seat: attrInt(el, 'seat'),
    time,
    timebank: Math.max(0, attrInt(el, 'timebank')),
    call: Math.max(0, attrAmount(el, 'call')),
    minbet: Math.max(0, attrAmount(el, 'minbet')),
    maxbet: Math.max(0, attrAmount(el, 'maxbet')),
    bringin: Math.max(0, attrAmount(el, 'bringin')),
    options: attrStr(el, 'options').split(/\s+/).filter(Boolean),
    startedAt: now,
    deadline: now + time * 1000,
    acted: false,
  };
  // A snapshot taken while the seat draws on its time bank: the clock shows the bank.
  if (attrFlag(el, 'banking')) {
    turn.banking = true;
    turn.time = turn.timebank;
    turn.deadline = now + turn.timebank * 1000;
  }
  return turn;
}

export function potFromElement(el) {
  return {
    n: attrInt(el, 'n'),
    amount: Math.max(0, attrAmount(el, 'amount')),
    seats: attrStr(el, 'seats').split(/\s+/).filter(Boolean).map(Number),
  };
}

export function addHistory(ctx, line) {
  ctx.state.history.push(line);
  if (ctx.state.history.length > 400) ctx.state.history.shift();
}

export function addChat(ctx, line) {
  ctx.state.chat.push(line);
  if (ctx.state.chat.length > CHAT_LIMIT) ctx.state.chat.shift();
}

export function setNotice(ctx, text, kind = 'info', ms = 6000) {
  ctx.state.notice = { text, kind, until: ms > 0 ? ctx.now + ms : 0 };
}

// Asks the client for a player's picture once per picture version.
export function requestAvatar(ctx, seat) {
  if (!seat || seat.userid <= 0 || seat.avatar <= 0) return;
  const key = `${seat.userid}:${seat.avatar}`;
  if (ctx.state.avatarRequests[key]) return;
  ctx.state.avatarRequests[key] = true;
  send(ctx, 'getavatarlogo', { userid: String(seat.userid), version: String(seat.avatar) });
}
