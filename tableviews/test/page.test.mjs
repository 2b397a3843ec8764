// The page in headless Chromium, driven by the scripted host (host.html): what the player sees
// and what the page sends back through the bridge.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, playScript, chromiumAvailable } from './harness.mjs';
import { fixture } from './support.mjs';

let server = null;
let port = 0;
const skip = chromiumAvailable() ? false : 'chromium is not installed';

before(async () => {
  if (!skip) ({ server, port } = await startServer());
});
after(() => server && server.close());

const ready = (sent) => sent.filter((t) => t === '<readytoreceive/>').length;

// Each test starts its own browser; they run side by side.
describe('table page', { concurrency: 4 }, () => {
  test('a Hold\'em table mid-hand: seats, cards, pots and the player\'s choices', { skip, timeout: 120000 }, async () => {
    const r = await playScript(port, 'holdem-midhand.txt');
    assert.equal(r.error, '');
    assert.equal(r.sent[0], '<loaded width="784" height="552" version="1.0"/>');
    assert.equal(ready(r.sent), fixture('holdem-midhand.txt').length);
    for (const m of ['<gamestarted/>', '<getuserbalance id="1"/>', '<waitingliststatus/>', '<newhand handid="7781"/>', '<getavatarlogo userid="40" version="2"/>']) {
      assert.ok(r.sent.includes(m), m);
    }
    assert.equal(r.seats.length, 8);
    const me = r.seats.find((s) => s.seat === 3);
    assert.match(me.classes, /\bme\b/);
    assert.match(me.classes, /\bacting\b/);
    assert.equal(me.faceCards, true);
    assert.equal(me.avatar, '40.jpg', 'the picture path is reduced to its file name in the view folder');
    const alice = r.seats.find((s) => s.seat === 1);
    assert.deepEqual([alice.stack, alice.cards, alice.faceCards, alice.noteHas], ['$92.00', 2, false, true]);
    assert.equal(r.seats.find((s) => s.seat === 7).cards, 0, 'folded cards leave the table');
    assert.equal(r.board, 4);
    assert.match(r.pots, /Pot: \$181\.00/);
    assert.match(r.pots, /Main pot \$25\.00/);
    assert.match(r.pots, /Side pot 1 \$36\.00/);
    assert.deepEqual(r.buttons, ['Fold', 'Call $90.00', 'Raise to $150.00']);
    // ½, ⅔ and a whole pot, all-in, and the player's own two (3 big blinds stops at the least raise).
    assert.deepEqual(r.presets, ['½ Pot=22500', '⅔ Pot=27000', 'Pot=36100', 'All-in=46200', '3 BB=15000', '75%=29300']);
    assert.match(r.title, /Aurora.*No Limit \$1\.00\/\$2\.00.*Hand #7781/);
    assert.match(r.chat, /hiro: good luck all/);
    assert.match(r.history, /alice raises to \$90\.00/);
  });

  test('the pot preset and the raise button send the raise', { skip, timeout: 120000 }, async () => {
    const r = await playScript(port, 'holdem-midhand.txt,click-pot-raise.txt');
    assert.equal(r.error, '');
    assert.deepEqual(r.sent.slice(-2), ['<gaaction><act type="raise" amount="361"/></gaaction>', '<actiondue value="0"/>'],
      'the client hears that the table no longer waits for the player');
    assert.deepEqual(r.buttons, [], 'the buttons go once the decision is made');
  });

  test('keys: a preset key raises at once, keys never act from the bet box, buttons print their keys', { skip, timeout: 120000 }, async () => {
    const preset = await playScript(port, 'holdem-midhand.txt,key-twothirds.txt');
    assert.equal(preset.error, '');
    assert.ok(preset.sent.includes('<gaaction><act type="raise" amount="270"/></gaaction>'), preset.sent.join('\n'));
    const boxed = await playScript(port, 'holdem-midhand.txt,key-in-bet-box.txt');
    assert.equal(boxed.error, '');
    assert.equal(boxed.sent.filter((t) => t.includes('<act ')).length, 0, 'no decision from keys typed in the bet box');
    assert.deepEqual(boxed.buttons, ['Fold', 'Call $90.00', 'Raise to $150.00']);
    assert.deepEqual(boxed.keys, ['F', 'C', 'R']);
  });

  test('a second click on another action button within 300 ms is ignored', { skip, timeout: 120000 }, async () => {
    const r = await playScript(port, 'holdem-midhand.txt,click-twice.txt');
    assert.equal(r.error, '');
    const acts = r.sent.filter((t) => t.includes('<act '));
    assert.deepEqual(acts, [
      '<gaaction><act type="call"/></gaaction>',
      '<gaaction><act type="check"/></gaaction>',
      '<gaaction><act type="call"/></gaaction>',
    ], 'the Fold under the mouse right after the "Check" click is not sent');
  });

  test('closing the window leaves the table and finishes', { skip, timeout: 120000 }, async () => {
    const r = await playScript(port, 'holdem-midhand.txt,close-request.txt');
    assert.deepEqual(r.sent.slice(-3), ['<gaaction><procleave/></gaaction>', '<gamefinished/>', '<readytoreceive/>']);
  });

  test('a watching player takes a free seat with the default buy-in', { skip, timeout: 120000 }, async () => {
    const r = await playScript(port, 'watch-and-sit.txt');
    assert.equal(r.error, '');
    assert.ok(r.sent.includes('<gaaction><sit seat="5" amount="64.50" waitbb="1" autopost="1"/></gaaction>'));
    assert.ok(r.sent.includes('<sitdown/>'));
    assert.equal(r.seats.find((s) => s.seat === 5).name, 'watcher');
  });

  test('the notes of a seated player take typed text at once; a label shows beside the name', { skip, timeout: 120000 }, async () => {
    const r = await playScript(port, 'notes-typing.txt');
    assert.equal(r.error, '', 'the notes field takes the keyboard');
    assert.equal(r.notesShown, true);
    assert.equal(r.notesText, 'raises every button');
    assert.ok(r.sent.includes('<getnotes foruserid="21"/>'));
    assert.ok(r.sent.includes('<savenotes foruserid="21" notes="raises every button"/>'));
    const alice = r.seats.find((s) => s.seat === 1);
    assert.equal(alice.noteDot, 'rgb(60, 180, 90)');
    assert.equal(r.seats.find((s) => s.seat === 4).noteDot, '', 'no label, no dot');
    assert.deepEqual(r.noteLabels, ['Red', 'Rock']);
  });

  test('game layouts on the page: Omaha Hi/Lo showdown, Stud without a board, a full ten-seat table', { skip, timeout: 180000 }, async () => {
    const omaha = await playScript(port, 'omahahilo-showdown.txt');
    assert.equal(omaha.error, '');
    assert.equal(omaha.board, 5);
    const cards = Object.fromEntries(omaha.seats.map((s) => [s.name, s.cards]));
    assert.deepEqual(cards, { ines: 0, Corvalen: 4, karl: 4, luisa: 4 });
    assert.match(omaha.stageClass, /game-omahahilo/);
    const me = omaha.seats.find((s) => s.name === 'Corvalen');
    assert.match(me.classes, /winner/);
    assert.match(omaha.history, /Corvalen wins €19\.13 from the main pot \(low\) with 7-4-3-2-A/);
    assert.deepEqual(omaha.buttons, []);

    const stud = await playScript(port, 'studhilo-fifth.txt');
    assert.equal(stud.error, '');
    assert.equal(stud.board, 0);
    assert.equal(stud.seats.find((s) => s.name === 'Corvalen').cards, 5);
    assert.equal(stud.seats.find((s) => s.name === 'pavel').cards, 5);
    assert.deepEqual(stud.buttons, ['Fold', 'Call $4.00', 'Raise to $8.00']);
    assert.deepEqual(stud.presets, [], 'fixed limit has no presets');

    const full = await playScript(port, 'holdem-ten-seats.txt');
    assert.equal(full.seats.length, 10);
    assert.deepEqual(full.buttons, ['Fold', 'Call $2.00', 'Raise to $4.00']);
  });

  test('a "Call any" chosen while waiting is sent when the turn comes', { skip, timeout: 120000 }, async () => {
    const r = await playScript(port, 'holdem-midhand.txt,preaction-call-any.txt');
    assert.equal(r.error, '');
    const acts = r.sent.filter((t) => t.includes('<act '));
    assert.deepEqual(acts, [
      '<gaaction><act type="call"/></gaaction>',
      '<gaaction><act type="check"/></gaaction>',
      '<gaaction><act type="call"/></gaaction>',
    ]);
    assert.deepEqual(r.sent.slice(-2), ['<gaaction><act type="call"/></gaaction>', '<readytoreceive/>']);
    assert.deepEqual(r.buttons, []);
  });

  test('a recorded hand plays back on its own and sends no game actions', { skip, timeout: 120000 }, async () => {
    const r = await playScript(port, 'replay-hand.txt', { settleMs: 16000, budgetMs: 30000 });
    assert.equal(r.error, '');
    assert.ok(r.sent.includes('<gamestarted/>'));
    assert.equal(r.sent.filter((t) => /^<(gaaction|newhand|gamestats)/.test(t)).length, 0);
    assert.match(r.history, /Corvalen folds.*alice wins \$20\.00 from the pot.*Hand #7781 is over/);
    assert.match(r.hint, /Replay finished/);
    assert.match(r.title, /Replay/);
  });

  test('the bet box and the raise button agree; a typed amount outside the limits is brought in visibly', { skip, timeout: 120000 }, async () => {
    const typed = await playScript(port, 'holdem-midhand.txt,bet-box-type.txt');
    assert.equal(typed.error, '');
    assert.deepEqual(typed.buttons, ['Fold', 'Call $90.00', 'Raise to $200.00'], 'the button follows the typing');
    assert.equal(typed.betNote, '');
    const low = await playScript(port, 'holdem-midhand.txt,bet-box-clamp.txt');
    assert.equal(low.error, '');
    assert.deepEqual(low.buttons, ['Fold', 'Call $90.00', 'Raise to $150.00']);
    assert.equal(low.betAmount, '150', 'the box shows what the button sends');
    assert.equal(low.betNote, 'The least you can bet is $150.00');
  });

  test('"Leave" in a hand asks first; confirming leaves the table', { skip, timeout: 120000 }, async () => {
    const asked = await playScript(port, 'holdem-midhand.txt,leave-confirm.txt');
    assert.equal(asked.error, '');
    assert.equal(asked.sent.some((t) => t.includes('procleave') || t === '<gamefinished/>'), false);
    assert.equal(asked.dialogs.length, 1);
    assert.match(asked.dialogs[0], /Leave the table\? Your hand is folded and your chips \(\$462\.00\) go back to your balance\./);
    const left = await playScript(port, 'holdem-midhand.txt,leave-confirm.txt,leave-confirmed.txt');
    assert.deepEqual(left.sent.slice(-2), ['<gaaction><procleave/></gaaction>', '<gamefinished/>']);
  });

  test('a player out of chips is offered the buy-in window with a fresh balance; robots show silhouettes', { skip, timeout: 120000 }, async () => {
    const r = await playScript(port, 'robots-rebuy.txt');
    assert.equal(r.error, '');
    assert.equal(r.dialogs.length, 1);
    assert.match(r.dialogs[0], /You are out of chips/);
    assert.match(r.dialogs[0], /Add chips to keep seat 3: 200 to 1,000\. Your balance: 3,863\. Add chips within \d+ s or the seat is given up\./);
    assert.match(r.dialogs[0], /Add chips/);
    assert.match(r.hint, /You are out of chips\./);
    assert.deepEqual(r.avatarTexts, ['', '', '', '', ''], 'no initials on any seat');
  });

  test('robots\' names are drawn whole; the own bet lies clear of the own cards; one dealer button', { skip, timeout: 120000 }, async () => {
    const r = await playScript(port, 'own-bet.txt');
    assert.equal(r.error, '');
    assert.deepEqual(r.namesCut, []);
    assert.equal(r.ownBetUnderCards, false);
    assert.equal(r.dealerButtons, 1);
    assert.deepEqual(r.seats.find((s) => s.seat === 3).stack, '395');
  });
});
