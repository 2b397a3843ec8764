// The bet presets of a turn: ½ pot, ⅔ pot, pot, all-in and two the player defines (options
// "BetPreset1" / "BetPreset2": a share of the pot such as "75%", or big blinds such as "3bb").
// Every amount is a total to bet to, inside the slider's limits.

import { betLimits, clampBet, potTotal, sliderStep } from './betting.js';

export const DEFAULT_CUSTOM_PRESETS = { BetPreset1: '3bb', BetPreset2: '75%' };

// "75%" -> { pot: 0.75 }, "3bb" -> { bb: 3 }, anything else -> null.
export function parsePreset(text) {
  const s = String(text || '').trim().toLowerCase().replace(',', '.');
  let m = /^(\d+(?:\.\d+)?)\s*%$/.exec(s);
  if (m && Number(m[1]) > 0 && Number(m[1]) <= 1000) return { pot: Number(m[1]) / 100 };
  m = /^(\d+(?:\.\d+)?)\s*bb$/.exec(s);
  if (m && Number(m[1]) > 0 && Number(m[1]) <= 1000) return { bb: Number(m[1]) };
  return null;
}

function presetLabel(parsed, text) {
  if (parsed.pot !== undefined) return `${Math.round(parsed.pot * 100)}%`;
  return String(text).trim().replace(/\s+/g, '').toUpperCase().replace('BB', ' BB');
}

export function allPresets(table, turn, options = {}) {
  const limits = betLimits(table, turn);
  const seat = table.seatMap[turn.seat] || { bet: 0 };
  const call = turn.call || 0;
  const afterCall = potTotal(table) + call;
  const base = seat.bet + call;
  const step = sliderStep(table);
  const ofPot = (fraction) => clampBet(base + Math.floor((afterCall * fraction) / step) * step, limits, step);
  const presets = [
    { key: 'half', label: '\u00bd Pot', amount: ofPot(1 / 2) },
    { key: 'twothirds', label: '\u2154 Pot', amount: ofPot(2 / 3) },
    { key: 'pot', label: 'Pot', amount: ofPot(1) },
    { key: 'allin', label: 'All-in', amount: limits.max },
  ];
  for (const name of ['BetPreset1', 'BetPreset2']) {
    const text = options[name] !== undefined && options[name] !== '' ? options[name] : DEFAULT_CUSTOM_PRESETS[name];
    const parsed = parsePreset(text);
    if (!parsed) continue;
    const amount = parsed.pot !== undefined ? ofPot(parsed.pot) : clampBet(Math.round((parsed.bb * (table.bb || 0)) / step) * step, limits, step);
    presets.push({ key: name === 'BetPreset1' ? 'custom1' : 'custom2', label: presetLabel(parsed, text), amount });
  }
  return presets;
}
