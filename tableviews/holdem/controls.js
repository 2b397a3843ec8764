// The player's control area: what to show when it is the player's turn, when seated and waiting,
// and when only watching. Returns plain descriptions the page turns into buttons.

import { actionButtons, betLimits, sliderStep } from './betting.js';
import { allPresets } from './presets.js';
import { tableAmount } from './money.js';
import { mySeat, isReplay } from './state.js';
import { blindControls } from './blinds.js';

// Decisions can be chosen ahead while the player is in a hand that still has betting to come.
export function canPreAct(t, me) {
  const seat = t.seatMap[me];
  const betting = t.handid > 0 && !t.handOver && t.street !== 'showdown';
  return !!seat && seat.state === 'active' && betting && !(t.turn && t.turn.seat === me);
}

export function controlsModel(state) {
  const t = state.table;
  const model = { mode: 'none', buttons: [], seatButtons: [], preActions: [], message: '', slider: null, presets: [], blindBoxes: [] };
  if (!t) {
    model.message = state.closing ? '' : 'Waiting for the table…';
    return model;
  }
  if (isReplay(state)) {
    model.mode = 'replay';
    const replay = state.replay || { done: true, paused: false, speed: 1 };
    model.message = replay.done ? 'Replay finished' : replay.paused ? 'Replay paused' : 'Replaying the hand…';
    model.seatButtons = [];
    if (!replay.done) {
      model.seatButtons.push({ intent: 'replayPause', label: replay.paused ? 'Play' : 'Pause' });
      // A step plays the next element at once and leaves the replay paused.
      model.seatButtons.push({ intent: 'replayStep', label: 'Step' });
      model.seatButtons.push({ intent: 'replaySpeed', label: `Speed ${replay.speed}x` });
    }
    model.seatButtons.push({ intent: 'leave', label: 'Close replay' });
    return model;
  }
  const me = mySeat(state);
  const turn = t.turn;
  if (me > 0 && turn && turn.seat === me && !turn.acted && state.connected) {
    model.mode = 'turn';
    model.buttons = actionButtons(t, turn);
    const raise = model.buttons.find((b) => b.slider);
    if (raise) {
      const limits = betLimits(t, turn);
      model.slider = { min: limits.min, max: limits.max, step: sliderStep(t), type: raise.type };
      model.presets = t.limit === 'fl' ? [] : allPresets(t, turn, state.options);
    }
    blindControls(state, model);
    return model;
  }
  if (me > 0) {
    const seat = t.seatMap[me];
    model.mode = 'seated';
    model.seatButtons = [
      seat.state === 'sitout'
        ? { intent: 'sitOut', args: { value: false }, label: "I'm back" }
        : { intent: 'sitOut', args: { value: true }, label: 'Sit out' },
    ];
    // Out of chips between hands: the buy-in window can be opened again.
    if (!t.tournament && seat.stack === 0 && seat.state !== 'active' && seat.state !== 'allin') {
      model.seatButtons.unshift({ intent: 'openRebuy', label: 'Add chips' });
    }
    // A tournament seat is kept until the player is out of chips.
    if (!t.tournament) model.seatButtons.push({ intent: 'stand', label: 'Stand up' });
    model.message = turn ? `Waiting for ${t.seatMap[turn.seat] ? t.seatMap[turn.seat].name : 'the next player'}…` : '';
    if (canPreAct(t, me)) {
      model.preActions = [
        { kind: 'checkfold', label: 'Check/Fold' },
        { kind: 'check', label: 'Check' },
        { kind: 'callany', label: 'Call any' },
      ].map((p) => ({ ...p, checked: state.preAction === p.kind }));
    }
    if (seat.state === 'sitout') model.message = 'You are sitting out.';
    if (!t.tournament && seat.stack === 0 && seat.state !== 'active' && seat.state !== 'allin') {
      model.message = 'You are out of chips.';
    } else {
      blindControls(state, model);
    }
    return model;
  }
  model.mode = 'watching';
  const free = t.seats - Object.keys(t.seatMap).length;
  if (t.tournament) model.message = 'Watching the tournament table.';
  else if (state.user.id <= 0) model.message = 'Log in and pick an empty seat to play.';
  else if (free > 0) model.message = `Pick an empty seat to play (buy-in ${tableAmount(t.minbuyin, t)}–${tableAmount(t.maxbuyin, t)}).`;
  else model.message = state.waiting.value ? 'You are on the waiting list.' : 'The table is full.';
  if (!t.tournament && free === 0 && !state.waiting.value) model.seatButtons.push({ intent: 'waitingList', label: 'Join waiting list' });
  if (state.user.id <= 0) model.seatButtons.push({ intent: 'login', label: 'Log in' });
  return model;
}
