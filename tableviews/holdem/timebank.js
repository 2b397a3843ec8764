// The turn clock and its time bank. When a seat's turn time runs out the server starts that
// player's time bank (a "timebank" element) and the countdown switches to it, drawn in its own
// colour with the bank's seconds. The player's own turn asks the client for attention (a window
// flash or task-bar alert) when it starts, when the bank starts and when 5 s remain in all.

import { attrInt, send, effect, isReplay, mySeat } from './state.js';

export const HURRY_MS = 5000;

export function askAttention(ctx, reason) {
  send(ctx, 'attention', { reason });
}

function ownTurn(state) {
  const turn = state.table && state.table.turn;
  return turn && !isReplay(state) && !turn.acted && turn.seat === mySeat(state) ? turn : null;
}

// Milliseconds the player to act has left, the bank included while it has not started.
export function timeLeft(turn, now) {
  return Math.max(0, turn.deadline - now) + (turn.banking ? 0 : turn.timebank * 1000);
}

// "timebank": the seat's turn time is over and its bank of `time` seconds now runs.
export function onTimeBank(ctx, el) {
  const turn = ctx.state.table && ctx.state.table.turn;
  if (!turn || turn.seat !== attrInt(el, 'seat')) return;
  const seconds = Math.max(0, attrInt(el, 'time'));
  turn.banking = true;
  turn.time = seconds;
  turn.timebank = seconds;
  turn.deadline = ctx.now + seconds * 1000;
  turn.hurried = false;
  if (!ownTurn(ctx.state)) return;
  effect(ctx, 'sound', { name: 'timebank' });
  askAttention(ctx, 'timebank');
}

// Whether the clock has something to say now (cheap: checked on every tick of the page).
export function hurryDue(state, now) {
  const turn = ownTurn(state);
  return !!turn && !turn.hurried && timeLeft(turn, now) <= HURRY_MS;
}

// On the clock's tick: the last seconds of the player's own turn sound once and ask for attention.
export function turnTick(ctx) {
  if (!hurryDue(ctx.state, ctx.now)) return;
  ctx.state.table.turn.hurried = true;
  effect(ctx, 'sound', { name: 'hurry' });
  askAttention(ctx, 'hurry');
}

// Whole seconds the countdown shows.
export function secondsLeft(turn, now) {
  return Math.ceil(Math.max(0, turn.deadline - now) / 1000);
}

// The countdown under the acting seat: the turn time as a gold bar, the time bank as a blue one
// captioned "Time bank"; red in the last seconds. The text stays the same for the whole turn but
// for the seconds, so the page redraws it only when something else changes: the page's clock
// writes the seconds and steps the bar (from `data-deadline`) once a second, which costs one small
// repaint a second instead of a redrawn table or a bar animated at the screen's frame rate.
export function turnTimerHtml(turn, now) {
  if (!turn || !(turn.time > 0)) return '';
  const urgent = timeLeft(turn, now) < HURRY_MS ? ' urgent' : '';
  const bank = turn.banking ? ' bank' : '';
  const title = !turn.banking && turn.timebank > 0 ? ` title="Time bank: ${turn.timebank} s"` : '';
  const caption = turn.banking ? `<div class="banklabel${urgent}">Time bank</div>` : '';
  return `<div class="timer${urgent}${bank}"${title}><div class="timerbar" data-deadline="${turn.deadline}" data-time="${turn.time}"></div></div>` +
    `<div class="seconds${urgent}${bank}" data-deadline="${turn.deadline}">${secondsLeft(turn, now)}</div>${caption}`;
}

// What makes the drawn page differ with time alone, the countdown's seconds left out: the clock
// redraws the page only when this changes.
export function clockKey(state, now) {
  const t = state.table;
  const live = (until) => !!until && until > now;
  const parts = [];
  const turn = t && t.turn;
  if (turn) parts.push(`t${turn.id}:${timeLeft(turn, now) < HURRY_MS ? 1 : 0}:${turn.banking ? 1 : 0}`);
  if (t) for (const s of Object.values(t.seatMap)) if (s.bubble && live(s.bubble.until)) parts.push(`b${s.n}`);
  if (state.countdown && live(state.countdown.until)) parts.push(`c${Math.ceil((state.countdown.until - now) / 1000)}`);
  if (state.notice && (state.notice.until === 0 || live(state.notice.until))) parts.push('n');
  if (state.buyIn && live(state.buyIn.until)) parts.push(`r${Math.ceil((state.buyIn.until - now) / 1000)}`);
  return parts.join(' ');
}
