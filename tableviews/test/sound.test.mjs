// Which sounds the table makes, and where: the mute option and the stereo placement.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { soundsToPlay } from '../holdem/sound.js';
import { receive } from '../holdem/view.js';
import { fixture, play } from './support.mjs';

test('events make sounds placed by seat; muted or mirrored as the options say', () => {
  const msgs = fixture('holdem-midhand.txt');
  const before = play(msgs.slice(0, -2)).state;
  const { state, events } = receive(before, msgs[msgs.length - 2]);
  const sounds = soundsToPlay(state, events);
  assert.deepEqual(sounds.map((s) => s.name), ['chat', 'check', 'chip', 'chip']);
  const [, check, elena, alice] = sounds;
  assert.equal(check.pan, 0, 'the player\'s own seat is in the middle');
  assert.ok(elena.pan < -0.5 && alice.pan > 0.5, 'left and right of the player');

  const mirrored = receive(state, '<options><option name="ReverseStereoPanning" value="1"/></options>').state;
  assert.deepEqual(soundsToPlay(mirrored, events).map((s) => s.pan), sounds.map((s) => -s.pan || 0));

  const muted = receive(state, '<options><option name="EnableSounds" value="0"/></options>').state;
  assert.deepEqual(soundsToPlay(muted, events), []);
  assert.deepEqual(soundsToPlay(state, [{ kind: 'sound', name: 'nosuchsound' }, { kind: 'collect' }]), []);
});
