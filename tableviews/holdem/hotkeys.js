// Keyboard play and the misclick guard. The client hands the key bindings over in the "Hotkeys"
// option ("fold=F;check=X;..."), with key names as the client writes them ("Ctrl+F", "F1",
// "Up", "Space"). A key only reaches the page of the table window that has the keyboard focus,
// so it always acts at that table. Keys never act while the player types in a text box (the bet
// box included); a second click on another action button within 300 ms of the first is ignored.

import { controlsModel } from './controls.js';
import { allPresets } from './presets.js';
import { clampBet } from './betting.js';
import { mySeat } from './state.js';

export const HOTKEY_ACTIONS = [
  'fold', 'check', 'call', 'bet', 'raise', 'allin',
  'preset1', 'preset2', 'preset3', 'preset4', 'preset5', 'preset6',
  'sliderup', 'sliderdown', 'checkfold', 'callany', 'nexttable',
];

export const DEFAULT_HOTKEYS = {
  fold: 'F', check: 'X', call: 'C', bet: 'B', raise: 'R', allin: 'A',
  preset1: '1', preset2: '2', preset3: '3', preset4: '4', preset5: '5', preset6: '6',
  sliderup: 'Up', sliderdown: 'Down', checkfold: 'Shift+F', callany: 'Shift+C', nexttable: 'N',
};

// The preset each preset key chooses, in the order of allPresets.
const PRESET_KEYS = { preset1: 'half', preset2: 'twothirds', preset3: 'pot', preset4: 'allin', preset5: 'custom1', preset6: 'custom2' };

export const MISCLICK_MS = 300;

const KEY_NAMES = {
  ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right', ' ': 'Space', Spacebar: 'Space',
  PageUp: 'PgUp', PageDown: 'PgDown', Escape: 'Esc', Enter: 'Return', Delete: 'Del', Insert: 'Ins',
};
const MODIFIERS = ['Ctrl', 'Alt', 'Shift', 'Meta'];

// A key name in one canonical form: modifiers in a fixed order, the key in upper case.
export function normalizeKey(text) {
  const s = String(text || '').trim();
  if (!s) return '';
  const parts = s.endsWith('++') ? [...s.slice(0, -2).split('+'), '+'] : s.split('+');
  const key = parts.pop();
  const mods = new Set(parts.map((p) => p.trim().toLowerCase()));
  const prefix = MODIFIERS.filter((m) => mods.has(m.toLowerCase())).map((m) => `${m}+`).join('');
  const name = key.length === 1 ? key.toUpperCase() : key.charAt(0).toUpperCase() + key.slice(1);
  return prefix + (name === 'Enter' ? 'Return' : name);
}

// The name of a pressed key ({ key, code, ctrlKey, altKey, shiftKey, metaKey }), "" for a bare
// modifier.
export function keyNameOf(ev) {
  if (['Control', 'Alt', 'Shift', 'Meta', 'AltGraph'].includes(ev.key)) return '';
  let key = KEY_NAMES[ev.key] || ev.key;
  // Letters and digits by their place on the keyboard, so Shift+1 is "Shift+1", not "!".
  const code = /^(Key([A-Z])|Digit([0-9])|Numpad([0-9]))$/.exec(ev.code || '');
  if (code) key = code[2] || code[3] || code[4];
  const mods = [ev.ctrlKey && 'Ctrl', ev.altKey && 'Alt', ev.shiftKey && 'Shift', ev.metaKey && 'Meta'].filter(Boolean);
  return normalizeKey([...mods, key].join('+'));
}

// "fold=F;check=X" over the defaults; an action bound to "" has no key.
export function parseBindings(text) {
  const bindings = { ...DEFAULT_HOTKEYS };
  for (const entry of String(text || '').split(';')) {
    const at = entry.indexOf('=');
    if (at <= 0) continue;
    const action = entry.slice(0, at).trim().toLowerCase();
    if (HOTKEY_ACTIONS.includes(action)) bindings[action] = normalizeKey(entry.slice(at + 1));
  }
  return bindings;
}

export function actionOfKey(bindings, name) {
  if (!name) return '';
  return HOTKEY_ACTIONS.find((a) => bindings[a] && normalizeKey(bindings[a]) === name) || '';
}

// Whether keys may act now: never while a text box (the bet box, chat, notes, buy-in) or a
// choice list has the focus.
export function keysAllowed(activeElement) {
  if (!activeElement) return true;
  const tag = String(activeElement.tagName || '').toUpperCase();
  if (tag === 'TEXTAREA' || tag === 'SELECT') return false;
  if (tag !== 'INPUT') return !activeElement.isContentEditable;
  return ['checkbox', 'radio', 'button', 'range'].includes(String(activeElement.type || '').toLowerCase());
}

// The key label printed on a button for an action ("" when it has none).
export function keyLabel(bindings, action) {
  return bindings && bindings[action] ? bindings[action] : '';
}

// What an action key does now, given the amount on the bet slider:
//   { kind: 'act', type, amount, allIn }   a decision (bet and raise amounts are totals to bet to)
//   { kind: 'slider', value }              the bet slider moves
//   { kind: 'preaction', preAction }       a decision chosen ahead
//   { kind: 'nexttable' }                  the client moves to the next table waiting for the player
//   null                                   nothing to do
export function hotkeyCommand(state, action, betValue) {
  if (action === 'nexttable') return { kind: 'nexttable' };
  const model = controlsModel(state);
  if (action === 'checkfold' || action === 'callany') {
    return model.preActions.some((p) => p.kind === action) ? { kind: 'preaction', preAction: action } : null;
  }
  if (model.mode !== 'turn') return null;
  const t = state.table;
  const seat = t.seatMap[mySeat(state)];
  const stack = seat ? seat.stack + seat.bet : 0;
  const button = (type) => model.buttons.find((b) => b.type === type);
  const sized = model.buttons.find((b) => b.slider) || model.buttons.find((b) => b.type === 'bet' || b.type === 'raise');
  const sizedAct = (amount) => {
    const value = model.slider ? clampBet(amount, model.slider, model.slider.step) : sized.amount;
    return { kind: 'act', type: sized.type, amount: value, allIn: value >= stack };
  };
  switch (action) {
    case 'fold':
    case 'check':
      return button(action) ? { kind: 'act', type: action, amount: 0, allIn: false } : null;
    case 'call': {
      const b = button('call');
      return b ? { kind: 'act', type: 'call', amount: b.amount, allIn: b.amount >= seat.stack } : null;
    }
    case 'bet':
    case 'raise':
      return sized ? sizedAct(betValue) : null;
    case 'allin': {
      if (sized && (!model.slider || model.slider.max >= stack)) return sizedAct(model.slider ? model.slider.max : sized.amount);
      const b = button('call');
      return b && b.amount >= seat.stack ? { kind: 'act', type: 'call', amount: b.amount, allIn: true } : null;
    }
    case 'sliderup':
    case 'sliderdown': {
      if (!model.slider) return null;
      const step = Math.max(t.bb || 0, model.slider.step);
      const value = clampBet(betValue + (action === 'sliderup' ? step : -step), model.slider, model.slider.step);
      return { kind: 'slider', value };
    }
    default: {
      const key = PRESET_KEYS[action];
      if (!key || !sized || !model.slider) return null;
      const preset = allPresets(t, t.turn, state.options).find((p) => p.key === key);
      return preset ? sizedAct(preset.amount) : null;
    }
  }
}

// The misclick guard: a click on an action button within MISCLICK_MS of a click on another one
// is ignored. Returns whether the click counts and the guard's new memory.
export function guardClick(last, button, now) {
  if (last && last.button !== button && now - last.at < MISCLICK_MS) return { ok: false, last };
  return { ok: true, last: { button, at: now } };
}

// Whether a one-click decision that puts the whole stack in asks first.
export function confirmsAllIn(options, command) {
  return !!command && command.kind === 'act' && command.allIn && String(options.ConfirmAllIn ?? '1') !== '0';
}

// The message telling the client whether this table waits for the player's decision, when
// that changed; '' otherwise.
export function dueMessage(wasDue, state) {
  const due = controlsModel(state).mode === 'turn';
  if (due === wasDue) return { due, text: '' };
  return { due, text: `<actiondue value="${due ? 1 : 0}"/>` };
}
