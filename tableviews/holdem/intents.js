// What the player does at the table: each intent checks that it makes sense now and turns into
// messages for the client (game actions for the server, or requests the client serves itself).

import { HUD_INTENTS } from './hud.js';
import { BLIND_INTENTS, choiceAttrs } from './blinds.js';
import { wireAmount } from './money.js';
import { clone, send, sendAction, isReplay, mySeat, setNotice } from './state.js';
import { betLimits, clampBet, sliderStep } from './betting.js';
import { leaveTable } from './gamemsg.js';
import { canPreAct } from './controls.js';

const CHAT_MAX = 200;

function live(state) {
  return !isReplay(state) && !state.closing;
}

function openBuyIn(ctx, { seat }) {
  const { state } = ctx;
  const t = state.table;
  if (!t || !live(state) || t.tournament || mySeat(state) > 0) return;
  if (seat < 1 || seat > t.seats || t.seatMap[seat]) return;
  if (state.user.id <= 0) {
    send(ctx, 'login');
    return;
  }
  const balance = state.balance && state.balance.id === t.currency ? state.balance.value : t.maxbuyin;
  const max = t.maxbuyin > 0 ? t.maxbuyin : balance;
  const amount = Math.max(t.minbuyin, Math.min(max, balance));
  state.buyIn = { seat, amount, pending: false };
  send(ctx, 'getuserbalance', { id: String(t.currency) });
}

// Reopens the buy-in window for a seated player who is out of chips.
function openRebuy(ctx) {
  const { state } = ctx;
  const t = state.table;
  const me = mySeat(state);
  if (!t || !live(state) || t.tournament || me === 0 || t.seatMap[me].stack > 0) return;
  const balance = state.balance && state.balance.id === t.currency ? state.balance.value : t.maxbuyin;
  const amount = Math.max(t.minbuyin, Math.min(t.maxbuyin > 0 ? t.maxbuyin : balance, balance));
  const until = state.buyIn && state.buyIn.rebuy ? state.buyIn.until : 0;
  state.buyIn = { seat: me, amount, pending: false, rebuy: true, until };
  send(ctx, 'getuserbalance', { id: String(t.currency) });
}

// Adds chips to the player's own seat from the buy-in window, within the table's buy-in.
function rebuy(ctx, value) {
  const { state } = ctx;
  const t = state.table;
  const buyIn = state.buyIn;
  const me = mySeat(state);
  if (me === 0 || me !== buyIn.seat) {
    state.buyIn = null;
    return;
  }
  const stack = t.seatMap[me].stack;
  if (!Number.isFinite(value) || value < t.minbuyin - stack || (t.maxbuyin > 0 && stack + value > t.maxbuyin)) {
    setNotice(ctx, 'Choose an amount between the table minimum and maximum.', 'error');
    return;
  }
  if (state.balance && state.balance.id === t.currency && value > state.balance.value) {
    setNotice(ctx, 'Your balance is too low for this buy-in. Open the cashier to get more chips.', 'error');
    return;
  }
  buyIn.amount = value;
  buyIn.pending = true;
  sendAction(ctx, 'addchips', { amount: wireAmount(value) });
}

function sit(ctx, { amount }) {
  const { state } = ctx;
  const t = state.table;
  const buyIn = state.buyIn;
  if (!t || !buyIn || buyIn.pending || !live(state)) return;
  if (buyIn.rebuy) {
    rebuy(ctx, Math.round(Number(amount)));
    return;
  }
  if (t.seatMap[buyIn.seat]) {
    setNotice(ctx, 'That seat has just been taken.', 'error');
    state.buyIn = null;
    return;
  }
  const value = Math.round(Number(amount));
  if (!Number.isFinite(value) || value < t.minbuyin || (t.maxbuyin > 0 && value > t.maxbuyin)) {
    setNotice(ctx, 'Choose a buy-in between the table minimum and maximum.', 'error');
    return;
  }
  if (state.balance && state.balance.id === t.currency && value > state.balance.value) {
    setNotice(ctx, 'Your balance is too low for this buy-in.', 'error');
    return;
  }
  buyIn.amount = value;
  buyIn.pending = true;
  sendAction(ctx, 'sit', { seat: String(buyIn.seat), amount: wireAmount(value), ...choiceAttrs(state, false) });
}

function cancelBuyIn(ctx) {
  ctx.state.buyIn = null;
}

function stand(ctx) {
  const t = ctx.state.table;
  if (live(ctx.state) && mySeat(ctx.state) > 0 && !t.tournament) sendAction(ctx, 'stand');
}

function sitOut(ctx, { value }) {
  if (live(ctx.state) && mySeat(ctx.state) > 0) sendAction(ctx, 'sitout', { value: value ? '1' : '0' });
}

function addChips(ctx, { amount }) {
  const value = Math.round(Number(amount));
  if (live(ctx.state) && mySeat(ctx.state) > 0 && value > 0) sendAction(ctx, 'addchips', { amount: wireAmount(value) });
}

// A decision is sent once per turn and only when the server offered it; a bet or raise is
// brought inside the slider's limits.
function act(ctx, { type, amount }) {
  const { state } = ctx;
  const t = state.table;
  const turn = t && t.turn;
  if (!turn || turn.acted || !live(state) || !state.connected) return;
  if (turn.seat !== mySeat(state) || !turn.options.includes(type)) return;
  const attrs = { type };
  if (type === 'bet' || type === 'raise') {
    attrs.amount = wireAmount(clampBet(Number(amount), betLimits(t, turn), sliderStep(t)));
  }
  turn.acted = true;
  sendAction(ctx, 'act', attrs);
}

// Chosen while waiting for the turn; choosing the same again clears it.
function setPreAction(ctx, { kind }) {
  const { state } = ctx;
  const t = state.table;
  const me = mySeat(state);
  if (!t || !live(state) || me === 0 || !['checkfold', 'check', 'callany'].includes(kind)) return;
  if (!canPreAct(t, me)) return;
  state.preAction = state.preAction === kind ? null : kind;
}

function chat(ctx, { text }) {
  const clean = String(text || '').replace(/[\u0000-\u001f\u007f]/g, ' ').trim().slice(0, CHAT_MAX);
  if (!clean || !ctx.state.chatAllowed || !live(ctx.state) || ctx.state.options.ChatMode === '0') return;
  sendAction(ctx, 'chat', { text: clean });
}

function setOption(ctx, { name, value }) {
  ctx.state.options[name] = String(value);
  send(ctx, 'options', {}, [{ name: 'option', attrs: { name, value: String(value) }, children: [] }]);
}

// The editor takes text at once, also while the stored notes are still on their way
// (or never come): what is typed meanwhile is kept after them.
function openNotes(ctx, { userid }) {
  if (!(userid > 0)) return;
  const cached = ctx.state.notes[userid];
  const known = ctx.state.noteLabels[userid];
  ctx.state.notesEditor = {
    userid, text: cached || '', label: known ? known.label : 0, loading: cached === undefined, dirty: false,
  };
  if (cached === undefined) {
    ctx.state.notesAsked[userid] = true;
    send(ctx, 'getnotes', { foruserid: String(userid) });
  }
}

function saveNotes(ctx, editor) {
  ctx.state.notes[editor.userid] = editor.text;
  const entry = ctx.state.labelPalette.find((l) => l.id === editor.label);
  if (entry) ctx.state.noteLabels[editor.userid] = { label: entry.id, color: entry.color };
  else delete ctx.state.noteLabels[editor.userid];
  const attrs = { foruserid: String(editor.userid), notes: editor.text };
  if (editor.label > 0 || ctx.state.labelPalette.length) attrs.label = String(editor.label || 0);
  send(ctx, 'savenotes', attrs);
}

function editNotes(ctx, { text }) {
  const editor = ctx.state.notesEditor;
  if (!editor) return;
  editor.text = String(text).slice(0, 4000);
  editor.dirty = true;
  saveNotes(ctx, editor);
}

function setNoteLabel(ctx, { label }) {
  const editor = ctx.state.notesEditor;
  if (!editor) return;
  const id = Number(label) || 0;
  editor.label = editor.label === id ? 0 : id;
  editor.dirty = true;
  saveNotes(ctx, editor);
}

function renameNoteLabel(ctx, { label, name }) {
  const entry = ctx.state.labelPalette.find((l) => l.id === Number(label));
  const clean = String(name || '').replace(/[\u0000-\u001f\u007f]/g, ' ').trim().slice(0, 20);
  if (!entry || !clean || clean === entry.name) return;
  entry.name = clean;
  send(ctx, 'notelabel', { id: String(entry.id), name: clean });
}

function closeNotes(ctx) {
  ctx.state.notesEditor = null;
}

// "Leave" while seated with chips asks first (unless the player switched that off): the chips
// go back to the balance and a hand in play is folded.
function leave(ctx) {
  const { state } = ctx;
  if (state.closing) return;
  const t = state.table;
  const me = mySeat(state);
  const seat = t && me > 0 ? t.seatMap[me] : null;
  const chips = seat ? seat.stack + seat.bet : 0;
  if (seat && live(state) && (chips > 0 || seat.state === 'active' || seat.state === 'allin') && state.options.ConfirmLeave !== '0') {
    state.confirm = { kind: 'leave', chips, inHand: seat.state === 'active' || seat.state === 'allin' };
    return;
  }
  closeTable(ctx);
}

function closeTable(ctx) {
  ctx.state.confirm = null;
  ctx.state.closing = true;
  leaveTable(ctx);
  send(ctx, 'gamefinished');
}

function confirmLeave(ctx, { dontAsk } = {}) {
  if (!ctx.state.confirm || ctx.state.closing) return;
  if (dontAsk) setOption(ctx, { name: 'ConfirmLeave', value: '0' });
  closeTable(ctx);
}

function cancelLeave(ctx) {
  ctx.state.confirm = null;
}

// Replay controls: pause and go on, one element at a time, and the playing speed.
export const REPLAY_SPEEDS = [0.5, 1, 2, 4];

function replayPause(ctx) {
  const replay = ctx.state.replay;
  if (replay && !replay.done) replay.paused = !replay.paused;
}

function replaySpeed(ctx) {
  const replay = ctx.state.replay;
  if (!replay) return;
  const next = REPLAY_SPEEDS.indexOf(replay.speed) + 1;
  replay.speed = REPLAY_SPEEDS[next % REPLAY_SPEEDS.length];
}

function handMessage(name) {
  return (ctx) => {
    const id = (ctx.state.table && ctx.state.table.handid) || (ctx.state.hand && ctx.state.hand.id) || 0;
    if (id > 0) send(ctx, name, { handid: String(id) });
  };
}

function simple(name, attrs = () => ({})) {
  return (ctx, args) => send(ctx, name, attrs(ctx, args));
}

export const INTENTS = {
  ...HUD_INTENTS,
  ...BLIND_INTENTS,
  openBuyIn,
  openRebuy,
  sit,
  cancelBuyIn,
  stand,
  sitOut,
  addChips,
  act,
  setPreAction,
  chat,
  setOption,
  openNotes,
  editNotes,
  setNoteLabel,
  renameNoteLabel,
  closeNotes,
  leave,
  confirmLeave,
  cancelLeave,
  replayPause,
  replaySpeed,
  handHistory: handMessage('handhistory'),
  record: handMessage('record'),
  login: simple('login'),
  help: simple('help'),
  viewLobby: simple('viewlobby'),
  viewCashier: simple('viewcashier'),
  waitingList: simple('waitinglist'),
  showAllIns: simple('allins', () => ({ action: 'show' })),
  resetAllIns: simple('allins', () => ({ action: 'reset' })),
  autoRebuy: simple('autorebuy', (_, { value }) => ({ value: value ? '1' : '0' })),
  addOn: simple('addon'),
  showStats: simple('gamestats', (ctx) => ({
    name: 'show', pokertype: String(ctx.state.table ? ctx.state.table.pokertype : 0),
  })),
};

export function perform(state, intent, args = {}, now = Date.now()) {
  const ctx = { state: clone(state), out: [], events: [], now };
  const handler = INTENTS[intent];
  if (handler) handler(ctx, args);
  return { state: ctx.state, out: ctx.out, events: ctx.events };
}

