// Page wiring: the host bridge feeds messages to the view logic, the results are drawn, sounds
// played and the view's answers sent back; the player's clicks become intents.

import { installBridge } from './bridge.js';
import { startView, receive, replayStep, tick } from './view.js';
import { perform } from './intents.js';
import { seatsHtml, boardHtml, potsHtml, titleText, chatHtml, historyHtml, brokenImages } from './render.js';
import { controlsModel } from './controls.js';
import { betCaption, clampBet, readBetBox, betBoxNote } from './betting.js';
import { formatAmount, parseAmount, wireAmount, tableAmount, isMoneyTable } from './money.js';
import { STAGE } from './games.js';
import { playSound, soundsToPlay } from './sound.js';
import { escapeXml as esc } from './xml.js';
import { hudPopupHtml } from './hud.js';
import { hurryDue, clockKey, secondsLeft } from './timebank.js';
import { wireKeys, keyHint, clickAllowed, trackDue, renderKeyDialogs, askAllIn } from './keys.js';

const $ = (id) => document.getElementById(id);
const REPLAY_STEP_MS = 900;
const TICK_MS = 250;

let state = null;
let bridge = null;
let betValue = 0;
let betKey = '';
// What the bet box says about the typed amount ("" when it stands as typed).
let betNote = '';
let replayTimer = 0;
const ui = { tab: 'chat', menu: false };
// What the page last drew of the things that change with time (timebank.js clockKey).
let drawnClock = '';

function playEffects(events) {
  for (const sound of soundsToPlay(state, events)) playSound(sound.name, sound.pan);
}

function apply(result) {
  state = result.state;
  for (const text of result.out) bridge.send(text);
  trackDue(state, bridge);
  playEffects(result.events);
  render();
  scheduleReplay();
}

function act(intent, args) {
  if (intent === 'replayStep') {
    stepReplay(true);
    return;
  }
  apply(perform(state, intent, args, Date.now()));
}

// Plays the next element of a replay; a step by hand pauses the replay first.
function stepReplay(byHand) {
  if (!state.replay || state.replay.done) return;
  if (byHand) {
    clearTimeout(replayTimer);
    replayTimer = 0;
    state = { ...state, replay: { ...state.replay, paused: true } };
  }
  apply(replayStep(state, Date.now()));
}

function scheduleReplay() {
  if (replayTimer || !state.replay || state.replay.done || state.replay.paused) return;
  replayTimer = setTimeout(() => {
    replayTimer = 0;
    if (state.replay && !state.replay.paused) stepReplay(false);
  }, REPLAY_STEP_MS / (state.replay.speed || 1));
}

// Replaces an element's content only when the text drawn differs from what was drawn there last
// (compared with that text, not with the element's: the page changes some parts itself, such as
// the countdown's seconds and its running bar).
const drawn = new WeakMap();
function setHtml(el, html) {
  if (drawn.get(el) === html) return;
  el.innerHTML = html;
  drawn.set(el, html);
}

function toggle(el, shown) {
  el.classList.toggle('hidden', !shown);
}

function renderControls() {
  const model = controlsModel(state);
  const slider = model.slider;
  toggle($('betControls'), !!slider);
  if (slider) {
    const key = `${state.table.handid}:${state.table.turn.id}`;
    if (key !== betKey) {
      betKey = key;
      betValue = slider.min;
      betNote = '';
    }
    betValue = clampBet(betValue, slider, slider.step);
    const range = $('betSlider');
    Object.assign(range, { min: slider.min, max: slider.max, step: slider.step });
    if (Number(range.value) !== betValue) range.value = betValue;
    if (document.activeElement !== $('betAmount')) $('betAmount').value = wireAmount(betValue);
    $('betNote').textContent = betNote;
    $('betAmount').classList.toggle('clamped', betNote !== '');
    setHtml($('presets'), model.presets.map((p) => `<button class="preset" data-bet="${p.amount}"${keyHint(state, p.key)}>${esc(p.label)}</button>`).join(''));
  }
  const preActions = model.preActions
    .map((p) => `<button class="preaction${p.checked ? ' on' : ''}" data-intent="setPreAction" data-args="${esc(JSON.stringify({ kind: p.kind }))}"${keyHint(state, p.kind)}>${esc(p.label)}</button>`)
    .join('');
  setHtml($('actionButtons'), preActions + model.buttons
    .map((b) => {
      const label = b.slider ? betCaption(b, betValue, state.table) : b.label;
      const amount = b.slider ? betValue : b.amount || 0;
      return `<button class="action ${b.type}" data-act="${b.type}" data-amount="${amount}"${keyHint(state, b.type)}>${esc(label)}</button>`;
    })
    .join(''));
  const seatButtons = model.seatButtons
    .map((b) => `<button class="chrome" data-intent="${b.intent}" data-args="${esc(JSON.stringify(b.args || {}))}">${esc(b.label)}</button>`)
    .join('');
  setHtml($('seatControls'), `<span class="hint">${esc(model.message)}</span>${seatButtons}`);
  toggle($('blindBoxes'), model.blindBoxes.length > 0);
  setHtml($('blindBoxes'), model.blindBoxes
    .map((b) => `<label><input type="checkbox" data-blind="${b.name}"${b.checked ? ' checked' : ''}> ${esc(b.label)}</label>`)
    .join(''));
  for (const box of $('blindBoxes').querySelectorAll('input[data-blind]')) {
    const want = model.blindBoxes.find((b) => b.name === box.dataset.blind);
    if (want && box.checked !== want.checked) box.checked = want.checked;
  }
}

function renderDialogs(now) {
  const t = state.table;
  const buyIn = state.buyIn;
  toggle($('buyIn'), !!(buyIn && t));
  if (buyIn && t) {
    const known = state.balance && state.balance.id === t.currency;
    const balance = known ? tableAmount(state.balance.value, t) : '…';
    const range = `${tableAmount(t.minbuyin, t)} to ${tableAmount(t.maxbuyin, t)}`;
    const left = buyIn.until > now ? ` Add chips within ${Math.ceil((buyIn.until - now) / 1000)} s or the seat is given up.` : '';
    $('buyInTitle').textContent = buyIn.rebuy ? 'You are out of chips' : 'Take a seat';
    $('buyInInfo').textContent = buyIn.rebuy
      ? `Add chips to keep seat ${buyIn.seat}: ${range}. Your balance: ${balance}.${left}`
      : `Seat ${buyIn.seat}. Buy-in ${range}. Your balance: ${balance}.`;
    $('buyInOk').textContent = buyIn.rebuy ? 'Add chips' : 'Sit down';
    const slider = $('buyInSlider');
    Object.assign(slider, { min: t.minbuyin, max: t.maxbuyin || t.minbuyin, step: t.chipunit > 0 ? t.chipunit : 1 });
    if (document.activeElement !== $('buyInAmount') && document.activeElement !== slider) {
      slider.value = buyIn.amount;
      $('buyInAmount').value = wireAmount(buyIn.amount);
    }
    $('buyInOk').disabled = !!buyIn.pending;
  }
  const confirm = state.confirm;
  toggle($('confirmLeave'), !!(confirm && t));
  if (confirm && t) {
    const chips = tableAmount(confirm.chips, t);
    $('confirmLeaveInfo').textContent = confirm.inHand
      ? `Your hand is folded and your chips (${chips}) go back to your balance.`
      : `Your chips (${chips}) go back to your balance.`;
  }
  const editor = state.notesEditor;
  toggle($('notes'), !!editor);
  if (editor) {
    const seat = t && Object.values(t.seatMap).find((s) => s.userid === editor.userid);
    $('notesTitle').textContent = `Notes about ${seat ? seat.name : `player ${editor.userid}`}`;
    const area = $('notesText');
    area.disabled = false;
    area.placeholder = editor.loading ? 'Loading your notes…' : 'Your private notes about this player';
    if (document.activeElement !== area && area.value !== editor.text) area.value = editor.text;
    const labels = state.labelPalette
      .map((l) => `<button class="labelchip${l.id === editor.label ? ' on' : ''}" data-notelabel="${l.id}" title="${esc(l.name)}"><span class="notedot" style="background:${esc(l.color)}"></span>${esc(l.name)}</button>`)
      .join('');
    setHtml($('notesLabels'), labels);
    const chosen = state.labelPalette.find((l) => l.id === editor.label);
    toggle($('notesLabelName'), !!chosen);
    if (chosen && document.activeElement !== $('notesLabelName')) $('notesLabelName').value = chosen.name;
  }
  const notice = state.notice && (state.notice.until === 0 || state.notice.until > now) ? state.notice : null;
  toggle($('notice'), !!notice);
  if (notice) {
    $('notice').textContent = notice.text;
    $('notice').className = `notice ${notice.kind}`;
  }
  toggle($('veil'), !state.connected);
  const cd = state.countdown && state.countdown.until > now ? state.countdown : null;
  toggle($('countdown'), !!cd);
  if (cd) {
    const secs = Math.ceil((cd.until - now) / 1000);
    const mmss = `${Math.floor(secs / 60)}:${String(secs % 60).padStart(2, '0')}`;
    $('countdown').textContent = cd.kind === 'break' ? `Break — play resumes in ${mmss}` : `The tournament starts in ${mmss}`;
  }
  renderKeyDialogs(state);
  toggle($('menu'), ui.menu);
  const hudPopup = hudPopupHtml(state);
  toggle($('hudPopup'), !!hudPopup);
  if (hudPopup) setHtml($('hudPopup'), hudPopup);
  $('hudToggle').textContent = state.hud && state.hud.hidden ? 'Show the HUD at this table' : 'Hide the HUD at this table';
  for (const input of document.querySelectorAll('#menu [data-option]')) {
    const value = state.options[input.dataset.option];
    if (input.type === 'checkbox') input.checked = value === '1';
    else if (document.activeElement !== input) input.value = value;
  }
  toggle($('tourneyMenu'), state.options.rebuyallowed === '1' || state.options.addonbuttonstate === '1');
  $('autoRebuy').checked = state.options.autorebuy === '1';
  toggle($('addOnButton'), state.options.addonbuttonstate === '1');
}

// The player's balance in the table's currency reads like the table's amounts; another
// currency keeps its cents.
function balanceText(b) {
  const t = state.table;
  if (t && b.id === t.currency) return tableAmount(b.value, t);
  return formatAmount(b.value, b.sign, { decimals: !t || isMoneyTable(t) || b.sign !== '' });
}

function render() {
  const now = Date.now();
  const t = state.table;
  setHtml($('title'), titleText(state));
  setHtml($('seats'), seatsHtml(state, now));
  setHtml($('board'), boardHtml(state));
  setHtml($('pots'), potsHtml(state));
  $('stage').className = `stage ${t ? `game-${t.game}` : ''} ${state.options.EnableAnimation === '1' ? 'animate' : ''}`;
  const logo = state.logos.find((name) => !brokenImages.has(name));
  setHtml($('logo'), logo ? `<img src="${esc(logo)}" alt="">` : '<span class="roomname">Corvalen</span>');
  $('feltname').textContent = t ? `${t.title} · ${t.name}` : '';
  const chatBox = $('chatLog');
  const atEnd = chatBox.scrollTop + chatBox.clientHeight >= chatBox.scrollHeight - 4;
  setHtml(chatBox, chatHtml(state));
  if (atEnd) chatBox.scrollTop = chatBox.scrollHeight;
  setHtml($('historyLog'), historyHtml(state));
  if (ui.tab === 'history') $('historyLog').scrollTop = $('historyLog').scrollHeight;
  toggle($('chatLog'), ui.tab === 'chat');
  toggle($('historyLog'), ui.tab === 'history');
  $('chatTab').classList.toggle('active', ui.tab === 'chat');
  $('historyTab').classList.toggle('active', ui.tab === 'history');
  $('chatInput').disabled = !state.chatAllowed || state.options.ChatMode === '0' || state.rhand > 0;
  $('chatInput').placeholder = $('chatInput').disabled ? 'Chat is not available' : 'Say something…';
  const b = state.balance;
  $('balance').textContent = b ? `Balance ${balanceText(b)}` : '';
  renderControls();
  renderDialogs(now);
  clockTexts(now);
  drawnClock = clockKey(state, now);
}

// The countdown, once a second: its seconds as text and its bar as one step of a transform;
// nothing else is drawn, and nothing moves between the steps.
function clockTexts(now) {
  for (const el of document.querySelectorAll('.seconds[data-deadline]')) {
    const text = String(secondsLeft({ deadline: Number(el.dataset.deadline) }, now));
    if (el.textContent !== text) el.textContent = text;
  }
  for (const bar of document.querySelectorAll('.timerbar[data-deadline]')) {
    const time = Number(bar.dataset.time) * 1000;
    const left = Math.ceil(Math.max(0, Number(bar.dataset.deadline) - now) / 1000) * 1000;
    const scale = `scaleX(${time > 0 ? Math.min(1, left / time).toFixed(3) : 0})`;
    if (bar.style.transform !== scale) bar.style.transform = scale;
  }
}

function fitStage() {
  const scale = Math.min(window.innerWidth / STAGE.width, window.innerHeight / STAGE.height);
  const stage = $('stage');
  stage.style.transform = `scale(${scale})`;
  stage.style.left = `${Math.max(0, (window.innerWidth - STAGE.width * scale) / 2)}px`;
  stage.style.top = `${Math.max(0, (window.innerHeight - STAGE.height * scale) / 2)}px`;
}

function wireEvents() {
  document.addEventListener('click', (ev) => {
    const el = ev.target.closest('button, [data-sit]');
    if (!el) {
      if (ui.menu && !ev.target.closest('#menu')) {
        ui.menu = false;
        render();
      }
      return;
    }
    if (el.dataset.act) {
      if (!clickAllowed(el.dataset.act, Date.now())) return;
      const type = el.dataset.act;
      const amount = Number(el.dataset.amount);
      // A call that takes the whole stack is an all-in made by one click.
      if (!askAllIn(state, type, amount)) act('act', { type, amount });
    } else if (el.dataset.sit) {
      act('openBuyIn', { seat: Number(el.dataset.sit) });
    } else if (el.dataset.notelabel) {
      act('setNoteLabel', { label: Number(el.dataset.notelabel) });
    } else if (el.dataset.notes) {
      act('openNotes', { userid: Number(el.dataset.notes) });
    } else if (el.dataset.bet) {
      betValue = Number(el.dataset.bet);
      betNote = '';
      $('betAmount').value = wireAmount(betValue);
      render();
    } else if (el.dataset.intent) {
      // Decisions chosen ahead sit where the decisions come: the misclick guard covers them too.
      if (el.dataset.intent === 'setPreAction' && !clickAllowed(`pre:${el.dataset.args}`, Date.now())) return;
      ui.menu = false;
      act(el.dataset.intent, el.dataset.args ? JSON.parse(el.dataset.args) : {});
    }
  });
  $('menuButton').addEventListener('click', (ev) => {
    ev.stopPropagation();
    ui.menu = !ui.menu;
    render();
  });
  $('lobbyButton').addEventListener('click', () => act('viewLobby'));
  $('leaveButton').addEventListener('click', () => act('leave'));
  $('chatTab').addEventListener('click', () => { ui.tab = 'chat'; render(); });
  $('historyTab').addEventListener('click', () => { ui.tab = 'history'; render(); });
  $('chatForm').addEventListener('submit', (ev) => {
    ev.preventDefault();
    act('chat', { text: $('chatInput').value });
    $('chatInput').value = '';
  });
  $('betSlider').addEventListener('input', () => {
    betValue = Number($('betSlider').value);
    betNote = '';
    render();
  });
  // Typing in the bet box moves the raise button with it; an amount outside the limits is
  // brought inside them (the note says so) and, once the box is left or Enter pressed, the box
  // shows the amount the button sends.
  const readBox = () => {
    const model = controlsModel(state);
    if (!model.slider) return null;
    const read = readBetBox($('betAmount').value, model.slider, betValue);
    betValue = read.value;
    betNote = betBoxNote(read, state.table);
    return read;
  };
  $('betAmount').addEventListener('input', () => {
    readBox();
    render();
  });
  // The box already showing the amount the button sends keeps its note until the next typing.
  const commitBox = () => {
    if ($('betAmount').value !== wireAmount(betValue) && readBox()) $('betAmount').value = wireAmount(betValue);
    render();
  };
  $('betAmount').addEventListener('change', commitBox);
  $('betAmount').addEventListener('keydown', (ev) => {
    if (ev.key === 'Enter') commitBox();
  });
  const syncBuyIn = (value) => {
    if (state.buyIn) state.buyIn.amount = value;
    $('buyInSlider').value = value;
    $('buyInAmount').value = wireAmount(value);
  };
  $('buyInSlider').addEventListener('input', () => syncBuyIn(Number($('buyInSlider').value)));
  $('buyInAmount').addEventListener('change', () => syncBuyIn(parseAmount($('buyInAmount').value, 0)));
  $('buyInOk').addEventListener('click', () => act('sit', { amount: state.buyIn ? state.buyIn.amount : 0 }));
  $('buyInCancel').addEventListener('click', () => act('cancelBuyIn'));
  $('confirmLeaveOk').addEventListener('click', () => act('confirmLeave', { dontAsk: $('confirmLeaveDontAsk').checked }));
  $('confirmLeaveCancel').addEventListener('click', () => act('cancelLeave'));
  $('notesText').addEventListener('input', () => act('editNotes', { text: $('notesText').value }));
  $('notesClose').addEventListener('click', () => act('closeNotes'));
  $('notesLabelName').addEventListener('change', () => {
    const editor = state.notesEditor;
    if (editor && editor.label > 0) act('renameNoteLabel', { label: editor.label, name: $('notesLabelName').value });
  });
  for (const input of document.querySelectorAll('#menu [data-option]')) {
    input.addEventListener('change', () => {
      const value = input.type === 'checkbox' ? (input.checked ? '1' : '0') : input.value;
      act('setOption', { name: input.dataset.option, value });
    });
  }
  $('autoRebuy').addEventListener('change', () => act('autoRebuy', { value: $('autoRebuy').checked }));
  $('blindBoxes').addEventListener('change', (ev) => {
    const box = ev.target.closest('input[data-blind]');
    if (box) act('blindChoice', { name: box.dataset.blind, value: box.checked });
  });
  window.addEventListener('resize', fitStage);
  wireKeys({
    state: () => state,
    act,
    send: (text) => bridge.send(text),
    betValue: () => betValue,
    setBetValue: (value) => {
      betValue = value;
      betNote = '';
      $('betAmount').value = wireAmount(betValue);
      render();
    },
    render: () => render(),
  });
  // A picture that cannot be loaded is left out, showing the initials or the room name instead.
  document.addEventListener('error', (ev) => {
    if (!(ev.target instanceof HTMLImageElement)) return;
    brokenImages.add(ev.target.getAttribute('src'));
    render();
  }, true);
}

function start() {
  const first = startView();
  state = first.state;
  wireEvents();
  fitStage();
  render();
  bridge = installBridge(window, (text) => {
    // "readytoreceive" is already on its way when drawing runs; a drawing fault must not reach
    // the host's call.
    try {
      apply(receive(state, text, Date.now()));
    } catch (err) {
      console.error('table view:', err);
    }
  });
  for (const text of first.out) bridge.send(text);
  // Count-downs and the turn timer move on their own. The clock looks four times a second but
  // draws only what changed: the seconds of the countdown as text, the page when something else
  // that depends on the time changed (the last seconds, a bubble or a notice gone). A hidden page
  // is not drawn at all until it shows again.
  setInterval(() => {
    const now = Date.now();
    if (hurryDue(state, now)) apply(tick(state, now));
    else if (document.hidden) return;
    else if (clockKey(state, now) !== drawnClock) render();
    else clockTexts(now);
  }, TICK_MS);
  document.addEventListener('visibilitychange', () => {
    if (!document.hidden) render();
  });
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
else start();
