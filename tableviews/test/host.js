// A scripted stand-in for the client's table window, used by the page test and the screenshot
// tool. It bridges like the real host (defines fsCommand, then fires "cphostready"), passes the
// messages of a script one at a time, each only after the view's "readytoreceive", and writes
// what the view sent and what it shows into #result as JSON.
//
// Script lines: a message to pass; "!click <css selector>" clicks in the view; "!type <css
// selector>|<text>" focuses a field and types into it as the keyboard would (a field that cannot
// take the focus fails the script); "!clear <css selector>" empties a field; "!commit <css
// selector>" leaves it (a "change" event); "!wait <ms>" waits; "# ..." is a comment.

'use strict';

(() => {
  const params = new URLSearchParams(location.search);
  const frame = document.getElementById('view');
  const sent = [];
  let readyWaiter = null;

  const finish = (extra) => {
    const doc = frame.contentDocument;
    const q = (sel) => Array.from(doc.querySelectorAll(sel));
    const result = {
      sent,
      seats: q('.seat').map((s) => ({
        seat: Number(s.dataset.seat),
        classes: s.className,
        name: s.querySelector('.name').textContent,
        stack: s.querySelector('.stack').textContent,
        cards: s.querySelectorAll('.card').length,
        faceCards: s.querySelectorAll('.card.face').length > 0,
        noteHas: !!s.querySelector('.noteicon.has'),
        noteDot: s.querySelector('.notedot') ? s.querySelector('.notedot').style.backgroundColor : '',
        avatar: s.querySelector('.avatar img') ? s.querySelector('.avatar img').getAttribute('src') : '',
      })),
      board: q('#board .card.face').length,
      pots: doc.getElementById('pots').textContent,
      title: doc.getElementById('title').textContent,
      buttons: q('#actionButtons button').map((b) => b.textContent),
      keys: q('#actionButtons button').map((b) => b.dataset.key || ''),
      presets: q('#presets button').map((b) => `${b.textContent}=${b.dataset.bet}`),
      hint: doc.getElementById('seatControls').textContent,
      chat: doc.getElementById('chatLog').textContent,
      history: doc.getElementById('historyLog').textContent,
      notice: doc.getElementById('notice').classList.contains('hidden') ? '' : doc.getElementById('notice').textContent,
      stageClass: doc.getElementById('stage').className,
      notesShown: !doc.getElementById('notes').classList.contains('hidden'),
      notesText: doc.getElementById('notesText').value,
      noteLabels: q('#notesLabels .labelchip').map((b) => b.textContent),
      betAmount: doc.getElementById('betAmount').value,
      betNote: doc.getElementById('betNote') ? doc.getElementById('betNote').textContent : '',
      dialogs: q('.dialog:not(.hidden)').map((d) => d.textContent.replace(/\s+/g, ' ').trim()),
      dealerButtons: q('.dealerbutton').length,
      avatarTexts: q('.seat .avatar').map((a) => a.textContent.trim()),
      // Names drawn shorter than they are, and the player's own bet drawn under his cards.
      namesCut: q('.seat .name').filter((n) => n.scrollWidth > n.clientWidth).map((n) => n.textContent),
      ownBetUnderCards: (() => {
        const me = doc.querySelector('.seat.me');
        const bet = me && doc.querySelector(`.betchips[data-seat="${me.dataset.seat}"]`);
        const hand = me && me.querySelector('.hand');
        if (!bet || !hand) return null;
        const a = bet.getBoundingClientRect();
        const b = hand.getBoundingClientRect();
        return !(a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top);
      })(),
      error: extra || '',
    };
    document.getElementById('result').textContent = JSON.stringify(result);
    document.title = 'done';
  };

  const waitReady = () => new Promise((resolve) => { readyWaiter = resolve; });
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  const run = async () => {
    const win = frame.contentWindow;
    // Several scripts, comma-separated, play one after the other.
    let lines = [];
    for (const name of params.get('script').split(',')) {
      const response = await fetch(`data/${name}`);
      if (!response.ok) throw new Error(`no script ${name}`);
      lines = lines.concat((await response.text()).split('\n').map((l) => l.trim()).filter((l) => l && !l.startsWith('#')));
    }
    win.fsCommand = (command, args) => {
      if (command !== 'SendMsg') return;
      sent.push(String(args));
      if (String(args).startsWith('<readytoreceive') && readyWaiter) {
        const resolve = readyWaiter;
        readyWaiter = null;
        resolve();
      }
    };
    win.dispatchEvent(new Event('cphostready'));
    for (const line of lines) {
      if (line.startsWith('!click ')) {
        const el = frame.contentDocument.querySelector(line.slice(7));
        if (!el) throw new Error(`nothing to click at ${line.slice(7)}`);
        el.click();
      } else if (line.startsWith('!type ')) {
        const [selector, text] = line.slice(6).split('|');
        const doc = frame.contentDocument;
        const el = doc.querySelector(selector);
        if (!el) throw new Error(`nothing to type into at ${selector}`);
        el.focus();
        if (doc.activeElement !== el) throw new Error(`${selector} does not take the keyboard`);
        doc.execCommand('insertText', false, text);
      } else if (line.startsWith('!clear ')) {
        const el = frame.contentDocument.querySelector(line.slice(7));
        if (!el) throw new Error(`nothing to clear at ${line.slice(7)}`);
        el.focus();
        el.value = '';
        el.dispatchEvent(new Event('input', { bubbles: true }));
      } else if (line.startsWith('!commit ')) {
        const el = frame.contentDocument.querySelector(line.slice(8));
        if (!el) throw new Error(`nothing to leave at ${line.slice(8)}`);
        el.dispatchEvent(new Event('change', { bubbles: true }));
        el.blur();
      } else if (line.startsWith('!key ')) {
        // A key pressed where the keyboard focus is: "!key 2|Digit2" (the key, then its place).
        const [key, code] = line.slice(5).split('|');
        const doc = frame.contentDocument;
        const target = doc.activeElement || doc.body;
        target.dispatchEvent(new frame.contentWindow.KeyboardEvent('keydown', { key, code: code || '', bubbles: true }));
      } else if (line.startsWith('!wait ')) {
        await sleep(Number(line.slice(6)));
      } else {
        const ready = waitReady();
        win.mcComm.strInMsg = line;
        await Promise.race([ready, sleep(5000).then(() => { throw new Error(`no readytoreceive for ${line.slice(0, 60)}`); })]);
      }
    }
    await sleep(Number(params.get('settle') || 300));
  };

  const start = () => run().then(() => finish(), (err) => finish(String(err && err.message)));
  if (frame.contentDocument && frame.contentDocument.readyState === 'complete' && frame.contentWindow.mcComm) start();
  else frame.addEventListener('load', start, { once: true });
})();
