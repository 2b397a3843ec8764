// The host bridge: mcComm.strInMsg in, fsCommand("SendMsg") out, queued until "cphostready".
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installBridge } from '../holdem/bridge.js';

function fakeWindow() {
  const listeners = {};
  return {
    addEventListener: (name, fn) => { (listeners[name] ||= []).push(fn); },
    dispatch: (name) => (listeners[name] || []).forEach((fn) => fn()),
  };
}

test('messages sent before the host is ready are queued and flushed in order', () => {
  const win = fakeWindow();
  const bridge = installBridge(win, () => {});
  bridge.send('<loaded width="784" height="552"/>');
  bridge.send('<readytoreceive/>');
  assert.equal(bridge.pending(), 2);
  const calls = [];
  win.fsCommand = (command, args) => calls.push([command, args]);
  bridge.send('<gamestarted/>');
  assert.deepEqual(calls, [
    ['SendMsg', '<loaded width="784" height="552"/>'],
    ['SendMsg', '<readytoreceive/>'],
    ['SendMsg', '<gamestarted/>'],
  ]);
  win.dispatch('cphostready');
  assert.equal(calls.length, 3);
  assert.equal(bridge.pending(), 0);
});

test('"cphostready" flushes the queue', () => {
  const win = fakeWindow();
  const bridge = installBridge(win, () => {});
  bridge.send('<loaded/>');
  const calls = [];
  win.fsCommand = (command, args) => calls.push(args);
  win.dispatch('cphostready');
  assert.deepEqual(calls, ['<loaded/>']);
});

test('assigning strInMsg hands the text over; a message passed during handling waits its turn', () => {
  const win = fakeWindow();
  const seen = [];
  installBridge(win, (text) => {
    seen.push(`start ${text}`);
    // A host that passes the next message from inside the answer.
    if (text === 'one') win.mcComm.strInMsg = 'two';
    seen.push(`end ${text}`);
  });
  win.mcComm.strInMsg = 'one';
  assert.deepEqual(seen, ['start one', 'end one', 'start two', 'end two']);
  assert.equal(win.mcComm.strInMsg, 'two');
  win.mcComm.strInMsg = null;
  assert.deepEqual(seen.slice(-2), ['start ', 'end ']);
});
