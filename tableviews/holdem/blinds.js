// Blinds owed at a cash table and the player's three choices about them: "Sit out next hand",
// "Wait for big blind" and "Post blinds automatically". The last two start from the player's
// settings (the client's options) and may be changed at each table; the server keeps what each
// seat owes and tells everyone ("blinds").

import { attrInt, attrAmount, attrFlag, sendAction, isReplay, mySeat } from './state.js';
import { tableAmount } from './money.js';

// The choices at this table: those the player changed here, else the settings.
export function blindChoices(state) {
  const chosen = state.blindChoices || {};
  return {
    waitbb: chosen.waitbb !== undefined ? chosen.waitbb : state.options.WaitForBigBlind !== '0',
    autopost: chosen.autopost !== undefined ? chosen.autopost : state.options.AutoPostBlinds !== '0',
    sitoutnext: !!chosen.sitoutnext,
  };
}

const flag = (on) => (on ? '1' : '0');

// The choices as the "sit" and "playeroptions" actions carry them.
export function choiceAttrs(state, withSitOut = true) {
  const c = blindChoices(state);
  const attrs = { waitbb: flag(c.waitbb), autopost: flag(c.autopost) };
  if (withSitOut) attrs.sitoutnext = flag(c.sitoutnext);
  return attrs;
}

function cashSeat(state) {
  const t = state.table;
  const me = mySeat(state);
  return t && !t.tournament && !isReplay(state) && me > 0 ? t.seatMap[me] : null;
}

// Tells the server the choices again (after a snapshot: a reconnection or a fresh table).
export function resendChoices(ctx) {
  if (cashSeat(ctx.state)) sendAction(ctx, 'playeroptions', choiceAttrs(ctx.state));
}

// "blinds": what a seat owes changed, or whether its player waits for the big blind.
export function onBlinds(ctx, el) {
  const seat = ctx.state.table && ctx.state.table.seatMap[attrInt(el, 'seat')];
  if (!seat) return;
  seat.owe = Math.max(0, attrAmount(el, 'owe'));
  seat.dead = Math.max(0, attrAmount(el, 'dead'));
  seat.waitbb = attrFlag(el, 'waitbb');
}

// The player sat out: "sit out next hand" has done its work.
export function sittingOutNow(state) {
  if (state.blindChoices) state.blindChoices.sitoutnext = false;
}

const CHOICES = ['sitoutnext', 'waitbb', 'autopost'];

function blindChoice(ctx, { name, value }) {
  if (!CHOICES.includes(name) || !cashSeat(ctx.state)) return;
  ctx.state.blindChoices = { ...blindChoices(ctx.state), [name]: !!value };
  sendAction(ctx, 'playeroptions', choiceAttrs(ctx.state));
}

function postBlinds(ctx) {
  const seat = cashSeat(ctx.state);
  if (seat && (seat.owe > 0 || seat.dead > 0)) sendAction(ctx, 'postblinds');
}

export const BLIND_INTENTS = { blindChoice, postBlinds };

// The check boxes by the action bar, and what the seat line says about blinds owed.
export function blindControls(state, model) {
  const seat = cashSeat(state);
  if (!seat) return;
  const c = blindChoices(state);
  model.blindBoxes = [
    { name: 'sitoutnext', label: 'Sit out next hand', checked: c.sitoutnext },
    { name: 'waitbb', label: 'Wait for big blind', checked: c.waitbb },
    { name: 'autopost', label: 'Post blinds automatically', checked: c.autopost },
  ];
  const owed = (seat.owe || 0) + (seat.dead || 0);
  if (owed <= 0 || seat.state === 'sitout' || seat.state === 'active' || seat.state === 'allin') return;
  const t = state.table;
  const amount = tableAmount(owed, t);
  if (c.waitbb) {
    model.message = 'Waiting for the big blind.';
  } else if (c.autopost) {
    model.message = `You post ${amount} in blinds at the next hand you can join.`;
  } else {
    model.message = `You owe ${amount} in blinds: post them or wait for the big blind.`;
    model.seatButtons.unshift({ intent: 'postBlinds', label: `Post ${amount}` });
  }
}
