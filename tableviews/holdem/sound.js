// Table sounds synthesised with WebAudio: nothing to download, and the mute option simply stops
// scheduling them. Each sound is a few oscillator or noise notes with a short envelope; the
// stereo position follows the seat that made it.

import { seatPositions, STAGE } from './games.js';
import { mySeat } from './state.js';

let audio = null;
const CLOCK_SOUNDS = new Set(['timebank', 'hurry']);

// The sounds a batch of effects makes: none when sounds are off; each placed left or right by
// where its seat sits on the screen, mirrored when the player reversed the stereo channels.
export function soundsToPlay(state, events) {
  if (state.options.EnableSounds !== '1') return [];
  const positions = state.table ? seatPositions(state.table.seats, mySeat(state)) : {};
  const flip = state.options.ReverseStereoPanning === '1' ? -1 : 1;
  // The time bank's start and the last seconds have a switch of their own.
  const clock = state.options.TimeBankSound !== '0';
  return events
    .filter((e) => e.kind === 'sound' && SOUNDS[e.name] && (clock || !CLOCK_SOUNDS.has(e.name)))
    .map((e) => {
      const pos = e.seat && positions[e.seat];
      const pan = pos ? ((pos.x - STAGE.width / 2) / (STAGE.width / 2)) * 0.8 * flip : 0;
      return { name: e.name, pan: Math.round(pan * 100) / 100 || 0 };
    });
}

function context() {
  const Ctx = globalThis.AudioContext || globalThis.webkitAudioContext;
  if (!Ctx) return null;
  if (!audio) audio = new Ctx();
  if (audio.state === 'suspended') audio.resume().catch(() => {});
  return audio;
}

function noiseBuffer(ctx, seconds) {
  const buffer = ctx.createBuffer(1, Math.max(1, Math.floor(ctx.sampleRate * seconds)), ctx.sampleRate);
  const data = buffer.getChannelData(0);
  for (let i = 0; i < data.length; i++) data[i] = Math.random() * 2 - 1;
  return buffer;
}

function output(ctx, pan, gain) {
  const g = ctx.createGain();
  g.gain.value = gain;
  if (ctx.createStereoPanner) {
    const p = ctx.createStereoPanner();
    p.pan.value = Math.max(-1, Math.min(1, pan));
    g.connect(p).connect(ctx.destination);
  } else {
    g.connect(ctx.destination);
  }
  return g;
}

function tone(ctx, out, { freq, type = 'sine', start = 0, length = 0.12, level = 0.5 }) {
  const t = ctx.currentTime + start;
  const osc = ctx.createOscillator();
  const env = ctx.createGain();
  osc.type = type;
  osc.frequency.setValueAtTime(freq, t);
  env.gain.setValueAtTime(0.0001, t);
  env.gain.exponentialRampToValueAtTime(level, t + 0.005);
  env.gain.exponentialRampToValueAtTime(0.0001, t + length);
  osc.connect(env).connect(out);
  osc.start(t);
  osc.stop(t + length + 0.02);
}

function noise(ctx, out, { start = 0, length = 0.08, level = 0.4, filter = 3000, q = 1 }) {
  const t = ctx.currentTime + start;
  const src = ctx.createBufferSource();
  src.buffer = noiseBuffer(ctx, length);
  const bp = ctx.createBiquadFilter();
  bp.type = 'bandpass';
  bp.frequency.value = filter;
  bp.Q.value = q;
  const env = ctx.createGain();
  env.gain.setValueAtTime(level, t);
  env.gain.exponentialRampToValueAtTime(0.0001, t + length);
  src.connect(bp).connect(env).connect(out);
  src.start(t);
}

const SOUNDS = {
  card: (c, o) => noise(c, o, { length: 0.07, filter: 2500, q: 0.8, level: 0.5 }),
  shuffle: (c, o) => {
    for (let i = 0; i < 6; i++) noise(c, o, { start: i * 0.045, length: 0.05, filter: 2200 + i * 150, level: 0.3 });
  },
  chip: (c, o) => {
    tone(c, o, { freq: 3100, length: 0.05, level: 0.25, type: 'triangle' });
    tone(c, o, { freq: 2600, start: 0.045, length: 0.06, level: 0.2, type: 'triangle' });
  },
  check: (c, o) => {
    tone(c, o, { freq: 180, length: 0.08, level: 0.6 });
    tone(c, o, { freq: 170, start: 0.11, length: 0.08, level: 0.5 });
  },
  fold: (c, o) => noise(c, o, { length: 0.18, filter: 1200, q: 0.5, level: 0.3 }),
  turn: (c, o) => {
    tone(c, o, { freq: 880, length: 0.18, level: 0.3 });
    tone(c, o, { freq: 1320, start: 0.16, length: 0.25, level: 0.3 });
  },
  win: (c, o) => [523, 659, 784, 1047].forEach((f, i) => tone(c, o, { freq: f, start: i * 0.08, length: 0.22, level: 0.25 })),
  // The time bank starts: two low notes; the last seconds: three short high ones.
  timebank: (c, o) => {
    tone(c, o, { freq: 520, length: 0.16, level: 0.3, type: 'triangle' });
    tone(c, o, { freq: 390, start: 0.16, length: 0.24, level: 0.3, type: 'triangle' });
  },
  hurry: (c, o) => [0, 0.14, 0.28].forEach((start) => tone(c, o, { freq: 1760, start, length: 0.08, level: 0.25 })),
  chat: (c, o) => tone(c, o, { freq: 1480, length: 0.06, level: 0.12 }),
  sit: (c, o) => tone(c, o, { freq: 660, length: 0.1, level: 0.2 }),
};

// pan: -1 (left) .. 1 (right)
export function playSound(name, pan = 0) {
  const make = SOUNDS[name];
  if (!make) return;
  try {
    const ctx = context();
    if (!ctx) return;
    make(ctx, output(ctx, pan, 0.8));
  } catch {
    // Sound is decoration: a browser that refuses audio just stays silent.
  }
}
