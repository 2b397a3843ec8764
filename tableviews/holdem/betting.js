// The player's choices when it is their turn: which buttons, the bet slider's range and step,
// and the preset amounts. All amounts in cents; bet and raise amounts are "total bet to".

import { tableAmount, parseAmount } from './money.js';

// Everything already in the middle: collected pots plus the bets in front of the seats.
export function potTotal(table) {
  const pots = (table.pots || []).reduce((sum, p) => sum + p.amount, 0);
  const bets = Object.values(table.seatMap || {}).reduce((sum, s) => sum + (s.bet || 0), 0);
  return pots + bets;
}

// The slider's range for this turn. The server names minbet and maxbet; the view never offers
// more than the seat can put in, and a short stack can only go all-in.
export function betLimits(table, turn) {
  const seat = table.seatMap[turn.seat] || { bet: 0, stack: 0 };
  const ceiling = seat.bet + seat.stack;
  const max = Math.min(turn.maxbet > 0 ? turn.maxbet : ceiling, ceiling);
  const min = Math.min(Math.max(turn.minbet, 0), max);
  return { min, max, fixed: min === max };
}

// The smallest step of a bet: the table's chip unit (a whole chip at play-chip tables, a cent
// at money tables); without one, whole units when the stakes are whole, else cents.
export function sliderStep(table) {
  if (table.chipunit > 0) return table.chipunit;
  const stakes = [table.sb, table.bb, table.smallbet, table.ante].filter((v) => v > 0);
  return stakes.every((v) => v % 100 === 0) ? 100 : 1;
}

export function clampBet(amount, limits, step = 1) {
  if (!Number.isFinite(amount)) return limits.min;
  let v = Math.round(amount / step) * step;
  if (v < limits.min) v = limits.min;
  if (v > limits.max) v = limits.max;
  return v;
}

// What the player typed in the bet box, read against the slider: the amount the raise button
// will send, and whether it had to be brought inside the limits ("min"/"max", or "" when the
// typed amount stands; "bad" when the text is no amount, which keeps the last value).
export function readBetBox(text, slider, last) {
  const typed = parseAmount(String(text), NaN);
  if (!Number.isFinite(typed)) return { value: last, clamped: 'bad' };
  const value = clampBet(typed, slider, slider.step || 1);
  if (typed < slider.min) return { value, clamped: 'min' };
  if (typed > slider.max) return { value, clamped: 'max' };
  return { value, clamped: value === typed ? '' : 'step' };
}

// The note under the bet box when a typed amount was brought inside the limits.
export function betBoxNote(read, table) {
  const money = (c) => tableAmount(c, table);
  if (read.clamped === 'min') return `The least you can bet is ${money(read.value)}`;
  if (read.clamped === 'max') return `The most you can bet is ${money(read.value)}`;
  if (read.clamped === 'step') return `Rounded to ${money(read.value)}`;
  if (read.clamped === 'bad') return 'Type an amount';
  return '';
}

// "½ pot", "Pot" and "All-in" presets as totals to bet to, clamped to the limits. A pot-sized
// raise is the call plus the pot after calling.
export function betPresets(table, turn) {
  const limits = betLimits(table, turn);
  const seat = table.seatMap[turn.seat] || { bet: 0 };
  const call = turn.call || 0;
  const afterCall = potTotal(table) + call;
  const base = seat.bet + call;
  const step = sliderStep(table);
  const preset = (fraction) => clampBet(base + Math.floor((afterCall * fraction) / step) * step, limits, step);
  return [
    { key: 'half', label: '\u00bd Pot', amount: preset(0.5) },
    { key: 'pot', label: 'Pot', amount: preset(1) },
    { key: 'allin', label: 'All-in', amount: limits.max },
  ];
}

// The buttons to show for this turn, in order, each with its caption and the act it sends.
export function actionButtons(table, turn) {
  const opts = new Set(turn.options || []);
  const limits = betLimits(table, turn);
  const seat = table.seatMap[turn.seat] || { bet: 0, stack: 0 };
  const money = (c) => tableAmount(c, table);
  const allInAt = seat.bet + seat.stack;
  const buttons = [];
  if (opts.has('fold')) buttons.push({ type: 'fold', label: 'Fold' });
  if (opts.has('check')) buttons.push({ type: 'check', label: 'Check' });
  if (opts.has('call')) {
    const call = Math.min(turn.call, seat.stack);
    buttons.push({ type: 'call', label: call >= seat.stack ? `All-in ${money(call)}` : `Call ${money(call)}`, amount: call });
  }
  if (opts.has('bringin')) buttons.push({ type: 'bringin', label: `Bring-in ${money(turn.bringin || 0)}`, amount: turn.bringin || 0 });
  // A stack that the call already takes whole leaves nothing to raise with.
  const canRaise = limits.max > seat.bet + (turn.call || 0);
  for (const type of ['bet', 'raise']) {
    if (!opts.has(type) || !canRaise) continue;
    const word = table.stud && opts.has('bringin') ? 'Complete' : type === 'bet' ? 'Bet' : 'Raise to';
    const label = limits.fixed ? `${word} ${money(limits.min)}` : word;
    buttons.push({ type, label, amount: limits.min, slider: !limits.fixed, allInAt });
  }
  return buttons;
}

// Caption of a bet/raise button for the amount on the slider.
export function betCaption(button, amount, table) {
  if (amount >= button.allInAt) return `All-in ${tableAmount(amount, table)}`;
  return `${button.label} ${tableAmount(amount, table)}`;
}
