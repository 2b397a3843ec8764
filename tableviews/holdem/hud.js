// The HUD: a compact line of figures under each other player's seat, from the hands this client
// saw that player play (the client keeps them and sends "hud" messages), a popup of the details
// on click, and a switch per table. Figures arrive as counts; the percentages are worked out here.

import { escapeXml as esc } from './xml.js';
import { attrInt, attrStr, send, isReplay, mySeat } from './state.js';

const COUNTS = ['hands', 'vpip', 'pfr', 'threebet', 'threebetchances', 'aggressive', 'calls', 'sawflop', 'showdowns'];

export function hudState(state) {
  if (!state.hud) state.hud = { enabled: true, hidden: false, players: {}, asked: '', popup: '' };
  return state.hud;
}

// "hud": the client's figures for some players; `enabled` "0" when the player switched the HUD off.
export function onHud(ctx, el) {
  const hud = hudState(ctx.state);
  hud.enabled = attrStr(el, 'enabled', '1') !== '0';
  for (const p of el.children) {
    if (p.name !== 'player') continue;
    const name = attrStr(p, 'name');
    if (!name) continue;
    hud.players[name] = Object.fromEntries(COUNTS.map((k) => [k, Math.max(0, attrInt(p, k))]));
  }
}

// Asks the client for the figures of the players seated now whenever that set changes.
export function askSeatHud(ctx) {
  const state = ctx.state;
  if (!state.table || isReplay(state)) return;
  const me = mySeat(state);
  const names = Object.values(state.table.seatMap)
    .filter((s) => s.n !== me && s.name)
    .map((s) => s.name)
    .sort();
  const hud = hudState(state);
  const key = names.join('\n');
  if (!names.length || key === hud.asked) return;
  hud.asked = key;
  send(ctx, 'gethud', {}, names.map((name) => ({ name: 'player', attrs: { name }, children: [] })));
}

const percent = (part, whole) => (whole > 0 ? Math.round((100 * part) / whole) : null);

// The figures of one player as the HUD shows them; null for a player not seen in any hand.
export function hudFigures(counts) {
  if (!counts || !(counts.hands > 0)) return null;
  const af = counts.calls > 0 ? counts.aggressive / counts.calls : counts.aggressive > 0 ? counts.aggressive : null;
  return {
    hands: counts.hands,
    vpip: percent(counts.vpip, counts.hands),
    pfr: percent(counts.pfr, counts.hands),
    threebet: percent(counts.threebet, counts.threebetchances),
    af: af === null ? null : Math.round(af * 10) / 10,
    wtsd: percent(counts.showdowns, counts.sawflop),
  };
}

const show = (v) => (v === null ? '–' : String(v));

// "VPIP/PFR/AF · hands", e.g. "24/18/2.5 · 57".
export function hudLine(figures) {
  return `${show(figures.vpip)}/${show(figures.pfr)}/${show(figures.af)} · ${figures.hands}`;
}

function visible(state) {
  const hud = state.hud;
  return !!hud && hud.enabled && !hud.hidden && !isReplay(state);
}

// The line at a seat (none for the player's own seat); `rightHalf` seats near the right edge
// of the table put it on their inner side.
export function seatHudHtml(state, seat, rightHalf = false) {
  if (!visible(state) || seat.n === mySeat(state)) return '';
  const figures = hudFigures(state.hud.players[seat.name]);
  if (!figures) return '';
  return `<button class="hudline${rightHalf ? ' inner' : ''}" data-intent="openHud" data-args='{"seat":${Number(seat.n)}}' title="HUD: VPIP / PFR / aggression · hands">${esc(hudLine(figures))}</button>`;
}

// The details of the player whose line was clicked.
export function hudPopupHtml(state) {
  if (!visible(state) || !state.hud.popup) return '';
  const name = state.hud.popup;
  const f = hudFigures(state.hud.players[name]);
  if (!f) return '';
  const pct = (v) => (v === null ? '–' : `${v} %`);
  const rows = [
    ['Hands', String(f.hands)],
    ['VPIP (voluntarily put money in)', pct(f.vpip)],
    ['PFR (raised before the flop)', pct(f.pfr)],
    ['3-bet', pct(f.threebet)],
    ['Aggression factor', show(f.af)],
    ['Went to showdown', pct(f.wtsd)],
  ];
  return `<h2>${esc(name)}</h2><table class="hudtable">${rows.map(([k, v]) => `<tr><td>${esc(k)}</td><td>${esc(v)}</td></tr>`).join('')}</table>` +
    '<div class="dialogbuttons"><button class="gold" data-intent="closeHud">Close</button></div>';
}

export const HUD_INTENTS = {
  openHud(ctx, { seat }) {
    const s = ctx.state.table && ctx.state.table.seatMap[seat];
    if (s) hudState(ctx.state).popup = s.name;
  },
  closeHud(ctx) {
    hudState(ctx.state).popup = '';
  },
  // The HUD on or off at this table only.
  toggleHud(ctx) {
    const hud = hudState(ctx.state);
    hud.hidden = !hud.hidden;
    if (hud.hidden) hud.popup = '';
  },
};
