// The view's message handling: a message from the client (or an action of the player) goes in,
// the new state, the texts to send to the client and the effects to play come out. Every message
// taken from the client is answered with "readytoreceive", even one that could not be read, so the
// client's queue never stalls.

import { onHud, askSeatHud } from './hud.js';
import { turnTick } from './timebank.js';
import { parseXml, xml } from './xml.js';
import { parseAmount } from './money.js';
import {
  createState, clone, attrInt, attrStr, attrFlag, send, setNotice, isReplay,
  VIEW_SIZE, VIEW_VERSION, DEFAULT_OPTIONS,
} from './state.js';
import { applyGameElement, leaveTable } from './gamemsg.js';

function onInit(ctx, el) {
  const state = ctx.state;
  state.processId = attrInt(el, 'processid');
  state.processName = attrStr(el, 'processname');
  state.subcategoryName = attrStr(el, 'subcategoryname');
  state.rhand = attrInt(el, 'rhand');
  state.sessionId = attrStr(el, 'sessionid');
  state.logos = el.children.filter((c) => c.name === 'logo').map((c) => attrStr(c, 'filename')).filter(isPlainName);
  if (isReplay(state)) {
    state.replay = { queue: el.children.filter((c) => c.name !== 'logo'), done: false, paused: false, speed: 1, played: 0 };
    if (!state.started) {
      state.started = true;
      send(ctx, 'gamestarted');
    }
  }
}

// Logo and picture names come from outside: accept plain file names only.
function isPlainName(name) {
  return /^[A-Za-z0-9_][A-Za-z0-9_.-]*$/.test(name) && !name.includes('..');
}

function onOptions(ctx, el) {
  for (const opt of el.children.filter((c) => c.name === 'option')) {
    const name = attrStr(opt, 'name');
    const value = attrStr(opt, 'value');
    // A setting the player never chose keeps the view's default.
    if (name && !(value === '' && name in DEFAULT_OPTIONS)) ctx.state.options[name] = value;
  }
}

function onLogged(ctx, el) {
  ctx.state.user = { id: Math.max(0, attrInt(el, 'userid')), login: attrStr(el, 'userlogin') };
  if (ctx.state.user.id === 0) ctx.state.buyIn = null;
}

function onChatState(ctx, el) {
  ctx.state.chatAllowed = attrFlag(el, 'allow');
}

function onBalance(ctx, el) {
  ctx.state.balance = {
    id: attrInt(el, 'id'),
    value: parseAmount(el.attrs.value),
    reserved: parseAmount(el.attrs.reserved),
    sign: attrStr(el, 'sign'),
  };
}

function onWindowState(ctx, el) {
  ctx.state.windowActive = attrFlag(el, 'active');
}

function onConnection(ctx, el) {
  const connected = attrStr(el, 'state') === 'connected';
  const wasConnected = ctx.state.connected;
  ctx.state.connected = connected;
  if (connected && !wasConnected && ctx.state.table && !isReplay(ctx.state)) {
    send(ctx, 'gaaction', {}, [{ name: 'procstate', attrs: {}, children: [] }]);
  }
  if (!connected && ctx.state.table) ctx.state.table.turn = null;
}

function onChangeTable(ctx, el) {
  const state = ctx.state;
  state.processId = attrInt(el, 'newprocessid', state.processId);
  state.processName = attrStr(el, 'processname', state.processName);
  state.table = null;
  state.hand = null;
  state.history = [];
  state.buyIn = null;
  const reason = attrStr(el, 'reason');
  setNotice(ctx, reason || `Moving to table ${state.processName}`, 'info', 8000);
}

function onCloseRequest(ctx) {
  if (ctx.state.closing) return;
  ctx.state.closing = true;
  leaveTable(ctx);
  send(ctx, 'gamefinished');
}

function onCountdown(kind) {
  return (ctx, el) => {
    const seconds = Math.max(0, attrInt(el, 'duration'));
    ctx.state.countdown = seconds > 0 ? { kind, until: ctx.now + seconds * 1000 } : null;
  };
}

function onAvatar(ctx, el) {
  const userid = attrInt(el, 'userid');
  const path = attrStr(el, 'path');
  if (userid > 0 && path) ctx.state.avatars[userid] = path;
}

function onWaitingStatus(ctx, el) {
  ctx.state.waiting = { value: attrFlag(el, 'value'), sitAllowed: attrFlag(el, 'sitallowed') };
}

const COLOR = /^#[0-9a-fA-F]{6}$/;

function onLabelPalette(ctx, el) {
  const palette = el.children
    .filter((c) => c.name === 'label')
    .map((c) => ({ id: attrInt(c, 'id'), name: attrStr(c, 'name'), color: attrStr(c, 'color') }))
    .filter((l) => l.id > 0 && COLOR.test(l.color));
  if (palette.length) ctx.state.labelPalette = palette;
}

function onNotes(ctx, el) {
  const userid = attrInt(el, 'foruserid');
  if (userid <= 0) return;
  const notes = attrStr(el, 'notes');
  ctx.state.notes[userid] = notes;
  const label = Math.max(0, attrInt(el, 'label'));
  const color = attrStr(el, 'color');
  if (label > 0 && COLOR.test(color)) ctx.state.noteLabels[userid] = { label, color };
  else delete ctx.state.noteLabels[userid];
  onLabelPalette(ctx, el);
  const editor = ctx.state.notesEditor;
  if (editor && editor.userid === userid) {
    if (!editor.dirty) {
      editor.text = notes;
      editor.label = label;
    } else if (editor.loading && notes && notes !== editor.text) {
      // Typed before the stored notes came: keep both, the stored text first.
      editor.text = `${notes}\n${editor.text}`.slice(0, 4000);
    }
    editor.loading = false;
  }
}

// The notes of every other player at the table are asked for once, so their labels show
// on the seats.
function askSeatNotes(ctx) {
  const state = ctx.state;
  if (!state.table || !(state.user.id > 0) || isReplay(state)) return;
  for (const seat of Object.values(state.table.seatMap)) {
    const id = seat.userid;
    if (!(id > 0) || id === state.user.id || state.notes[id] !== undefined || state.notesAsked[id]) continue;
    state.notesAsked[id] = true;
    send(ctx, 'getnotes', { foruserid: String(id) });
  }
}

function onGameAction(ctx, el) {
  for (const child of el.children) applyGameElement(ctx, child);
}

export const CLIENT_HANDLERS = {
  init: onInit,
  options: onOptions,
  logged: onLogged,
  chatstate: onChatState,
  getuserbalance: onBalance,
  windowstate: onWindowState,
  connection: onConnection,
  changetable: onChangeTable,
  gamefinished: onCloseRequest,
  tournamentstart: onCountdown('tournament'),
  breakstart: onCountdown('break'),
  getavatarlogo: onAvatar,
  waitingliststatus: onWaitingStatus,
  getnotes: onNotes,
  notelabels: onLabelPalette,
  gaaction: onGameAction,
  hud: onHud,
};

function context(state, now) {
  return { state: clone(state), out: [], events: [], now };
}

function result(ctx) {
  return { state: ctx.state, out: ctx.out, events: ctx.events };
}

// The view's first words: "loaded" with its size, before anything else.
export function startView() {
  return {
    state: createState(),
    out: [xml('loaded', { width: String(VIEW_SIZE.width), height: String(VIEW_SIZE.height), version: VIEW_VERSION })],
    events: [],
  };
}

// One message from the client.
export function receive(state, text, now = Date.now()) {
  const ctx = context(state, now);
  try {
    const el = parseXml(String(text));
    const handler = CLIENT_HANDLERS[el.name];
    if (handler) handler(ctx, el);
    askSeatNotes(ctx);
    askSeatHud(ctx);
  } catch (err) {
    ctx.events.push({ kind: 'error', message: String(err && err.message) });
    // Keep what was valid before the failure; answer all the same.
    ctx.state = clone(state);
    ctx.out = [];
  }
  ctx.out.push(xml('readytoreceive'));
  return result(ctx);
}

// The page clock's tick: the last seconds of the player's own turn (see timebank.js).
export function tick(state, now = Date.now()) {
  const ctx = context(state, now);
  turnTick(ctx);
  return result(ctx);
}

// Plays the next element of a replayed hand; `done` tells when the hand has been shown whole.
export function replayStep(state, now = Date.now()) {
  const ctx = context(state, now);
  const replay = ctx.state.replay;
  if (!replay || replay.queue.length === 0) {
    if (replay) replay.done = true;
    return { ...result(ctx), done: true };
  }
  applyGameElement(ctx, replay.queue.shift());
  replay.played += 1;
  replay.done = replay.queue.length === 0;
  return { ...result(ctx), done: replay.done };
}

