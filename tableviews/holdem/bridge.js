// The page side of the host bridge. The host hands each message to the view by assigning
// `window.mcComm.strInMsg`; the view answers through `window.fsCommand("SendMsg", text)`, which
// the host's bootstrap defines once its channel is up and then announces with the window event
// "cphostready". Messages the view sends before that are kept and flushed in order.

export function installBridge(win, onMessage) {
  const outbox = [];
  const inbox = [];
  let handling = false;
  let last = '';

  const hostReady = () => typeof win.fsCommand === 'function';

  const flush = () => {
    while (outbox.length && hostReady()) win.fsCommand('SendMsg', outbox.shift());
  };

  const send = (text) => {
    outbox.push(String(text));
    flush();
  };

  // A host may pass the next message from inside fsCommand; messages are still handled one
  // after the other, never nested.
  const take = (text) => {
    inbox.push(String(text));
    if (handling) return;
    handling = true;
    try {
      while (inbox.length) onMessage(inbox.shift());
    } finally {
      handling = false;
    }
  };

  const mcComm = {};
  Object.defineProperty(mcComm, 'strInMsg', {
    get: () => last,
    set: (value) => {
      last = value == null ? '' : String(value);
      take(last);
    },
    enumerable: true,
  });
  win.mcComm = mcComm;
  win.addEventListener('cphostready', flush);
  return { send, flush, pending: () => outbox.length };
}
