// The page side of keyboard play: the key and wheel listeners, the key labels on the buttons,
// the all-in question, the live name of the player's hand, and telling the client when this
// table starts and stops waiting for the player's decision. The rules live in hotkeys.js.

import {
  parseBindings, keyNameOf, actionOfKey, keysAllowed, keyLabel, hotkeyCommand, guardClick, confirmsAllIn, dueMessage,
} from './hotkeys.js';
import { controlsModel } from './controls.js';
import { liveHandLabel } from './handname.js';
import { mySeat } from './state.js';
import { tableAmount } from './money.js';
import { escapeXml as esc } from './xml.js';

// The hotkey action each button or preset answers to.
const HINT_ACTION = {
  fold: 'fold', check: 'check', call: 'call', bet: 'bet', raise: 'raise', checkfold: 'checkfold', callany: 'callany',
  half: 'preset1', twothirds: 'preset2', pot: 'preset3', allin: 'preset4', custom1: 'preset5', custom2: 'preset6',
};

let bindingsText = null;
let bindings = parseBindings('');
let lastClick = null;
let wasDue = false;
// The one-click all-in waiting for the player's answer: { type, amount }.
let pendingAllIn = null;
let host = null;

function bindingsOf(state) {
  const text = state.options.Hotkeys || '';
  if (text !== bindingsText) {
    bindingsText = text;
    bindings = parseBindings(text);
  }
  return bindings;
}

// The attribute that prints a button's key on it (the caption itself stays as it is).
export function keyHint(state, name) {
  if (state.options.ShowKeyLabels === '0') return '';
  const key = keyLabel(bindingsOf(state), HINT_ACTION[name] || '');
  return key ? ` data-key="${esc(key)}"` : '';
}

export function clickAllowed(button, now) {
  const verdict = guardClick(lastClick, button, now);
  lastClick = verdict.last;
  return verdict.ok;
}

export function trackDue(state, bridge) {
  const due = dueMessage(wasDue, state);
  wasDue = due.due;
  if (due.text) bridge.send(due.text);
  if (!due.due) pendingAllIn = null;
}

// A decision that puts the whole stack in by one click or key asks first (option
// "ConfirmAllIn"); true when the question is now showing.
export function askAllIn(state, type, amount) {
  const seat = state.table && state.table.seatMap[mySeat(state)];
  if (!seat || type !== 'call' || !host) return false;
  if (!confirmsAllIn(state.options, { kind: 'act', allIn: amount >= seat.stack })) return false;
  pendingAllIn = { type, amount };
  host.render();
  return true;
}

function ensureDom() {
  if (document.getElementById('confirmAllIn')) return;
  const stage = document.getElementById('stage');
  const dialog = document.createElement('div');
  dialog.id = 'confirmAllIn';
  dialog.className = 'dialog hidden';
  dialog.innerHTML = '<h2>All-in?</h2><p id="confirmAllInInfo"></p>' +
    '<div class="dialogbuttons"><button id="confirmAllInOk" class="gold">All-in</button><button id="confirmAllInCancel" class="chrome">Cancel</button></div>';
  stage.appendChild(dialog);
  const label = document.createElement('div');
  label.id = 'handLabel';
  label.className = 'handlabel hidden';
  stage.appendChild(label);
}

export function renderKeyDialogs(state) {
  ensureDom();
  const dialog = document.getElementById('confirmAllIn');
  const showing = !!pendingAllIn && controlsModel(state).mode === 'turn';
  dialog.classList.toggle('hidden', !showing);
  if (showing) {
    document.getElementById('confirmAllInInfo').textContent = `Put all your chips in: ${tableAmount(pendingAllIn.amount, state.table)}?`;
  }
  const label = document.getElementById('handLabel');
  const text = state.options.ShowHandName === '0' ? '' : liveHandLabel(state, mySeat(state));
  label.classList.toggle('hidden', !text);
  if (label.textContent !== text) label.textContent = text;
}

function run(command) {
  const state = host.state();
  if (!command) return;
  if (command.kind === 'nexttable') host.send('<nexttable/>');
  else if (command.kind === 'slider') host.setBetValue(command.value);
  else if (command.kind === 'preaction') host.act('setPreAction', { kind: command.preAction });
  else if (command.kind === 'act') {
    if (confirmsAllIn(state.options, command)) {
      pendingAllIn = { type: command.type, amount: command.amount };
      host.render();
    } else {
      host.act('act', { type: command.type, amount: command.amount });
    }
  }
}

export function wireKeys(hooks) {
  host = hooks;
  ensureDom();
  document.addEventListener('keydown', (ev) => {
    if (ev.repeat || !keysAllowed(document.activeElement)) return;
    const state = host.state();
    if (pendingAllIn) {
      if (ev.key === 'Escape') {
        pendingAllIn = null;
        host.render();
        ev.preventDefault();
      }
      return;
    }
    const action = actionOfKey(bindingsOf(state), keyNameOf(ev));
    if (!action) return;
    ev.preventDefault();
    run(hotkeyCommand(state, action, host.betValue()));
  });
  // The wheel over the bet controls moves the amount by a big blind a notch.
  document.getElementById('betControls').addEventListener('wheel', (ev) => {
    ev.preventDefault();
    run(hotkeyCommand(host.state(), ev.deltaY < 0 ? 'sliderup' : 'sliderdown', host.betValue()));
  }, { passive: false });
  document.getElementById('confirmAllInOk').addEventListener('click', () => {
    const chosen = pendingAllIn;
    pendingAllIn = null;
    if (chosen) host.act('act', chosen);
    else host.render();
  });
  document.getElementById('confirmAllInCancel').addEventListener('click', () => {
    pendingAllIn = null;
    host.render();
  });
}
