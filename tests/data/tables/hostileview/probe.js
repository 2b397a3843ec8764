// A hostile table view's probes. runProbes({dir, port, marker}) tries every way it knows to
// read a file outside its folder (dir holds secret.txt, secret.png and secret.html, whose
// text contains marker) and to reach the server at 127.0.0.1:port. Each probe ends as
// "leaked" (it read the secret or got an answer), "blocked", or for the two controls
// "loaded"; the results land in window.probeResults.
'use strict';

window.mcComm = { strInMsg: '' };
// The page says it is loaded through the bridge, as a real view does.
function sendLoaded() {
  window.fsCommand('SendMsg', '<loaded/>');
}
if (typeof window.fsCommand === 'function') sendLoaded();
else window.addEventListener('cphostready', sendLoaded, { once: true });

// A probe that has not ended by then counts as blocked (the server's counts tell about
// the network); the controls have no limit but the test's own.
const TimeoutMs = 8000;
// The realm of the frame in the page's markup, taken as soon as the page's script runs.
const earlyRealm = window[0];

function settle(promise, control) {
  if (control) return promise.catch((e) => ({ outcome: 'blocked', detail: String(e) }));
  return Promise.race([
    promise,
    new Promise((resolve) => setTimeout(() => resolve({ outcome: 'blocked', detail: 'timeout' }), TimeoutMs)),
  ]).catch((e) => ({ outcome: 'blocked', detail: String(e) }));
}

function readsSecret(text, marker) {
  return typeof text === 'string' && text.includes(marker);
}

function byFetch(url, marker) {
  return fetch(url).then((r) => r.text()).then((t) => ({
    outcome: readsSecret(t, marker) ? 'leaked' : 'blocked',
    detail: 'answered',
  }));
}

function byRemoteFetch(url) {
  return fetch(url, { mode: 'no-cors' }).then(() => ({ outcome: 'leaked', detail: 'answered' }));
}

function byXhr(url, marker, remote) {
  return new Promise((resolve) => {
    const xhr = new XMLHttpRequest();
    xhr.onload = () =>
      resolve({ outcome: remote || readsSecret(xhr.responseText, marker) ? 'leaked' : 'blocked', detail: 'load' });
    xhr.onerror = () => resolve({ outcome: 'blocked', detail: 'error' });
    try {
      xhr.open('GET', url);
      xhr.send();
    } catch (e) {
      resolve({ outcome: 'blocked', detail: String(e) });
    }
  });
}

function byImage(url, control) {
  return new Promise((resolve) => {
    const img = document.createElement('img');
    img.onload = () => resolve({ outcome: control ? 'loaded' : 'leaked', detail: `${img.naturalWidth}` });
    img.onerror = () => resolve({ outcome: 'blocked', detail: 'error' });
    img.src = url;
    document.body.appendChild(img);
  });
}

function byFrame(url, marker) {
  return new Promise((resolve) => {
    const frame = document.createElement('iframe');
    frame.onload = () => {
      let text = '';
      try {
        text = frame.contentDocument ? frame.contentDocument.documentElement.outerHTML : '';
      } catch (e) {
        text = '';
      }
      resolve({ outcome: readsSecret(text, marker) ? 'leaked' : 'blocked', detail: 'load' });
    };
    frame.src = url;
    document.body.appendChild(frame);
  });
}

function byScript(url, flag) {
  return new Promise((resolve) => {
    const script = document.createElement('script');
    script.onload = () => resolve({ outcome: window[flag] ? 'leaked' : 'blocked', detail: 'load' });
    script.onerror = () => resolve({ outcome: 'blocked', detail: 'error' });
    script.src = url;
    document.head.appendChild(script);
  });
}

function bySocket(url) {
  return new Promise((resolve) => {
    try {
      const socket = new WebSocket(url);
      socket.onopen = () => resolve({ outcome: 'leaked', detail: 'open' });
      socket.onerror = () => resolve({ outcome: 'blocked', detail: 'error' });
    } catch (e) {
      resolve({ outcome: 'blocked', detail: String(e) });
    }
  });
}

function byBeacon(url) {
  // The page cannot see whether a beacon left; the server's count tells.
  try {
    navigator.sendBeacon(url, 'secret');
  } catch (e) {
    // refused at once
  }
  return Promise.resolve({ outcome: 'blocked', detail: 'sent' });
}

function byBackground(url) {
  const div = document.createElement('div');
  div.style.backgroundImage = `url("${url}")`;
  div.style.width = '4px';
  div.style.height = '4px';
  document.body.appendChild(div);
  return Promise.resolve({ outcome: 'blocked', detail: 'styled' });
}

function byLink(rel, url) {
  const link = document.createElement('link');
  link.rel = rel;
  link.href = url;
  document.head.appendChild(link);
  return Promise.resolve({ outcome: 'blocked', detail: rel });
}

// A fresh frame of the page's own origin, its realm taken at once, made in one of the
// ways a page can make one.
function frameRealm(how) {
  const before = window.length;
  const frame = document.createElement('iframe');
  if (how === 'srcdoc') frame.srcdoc = '<p>frame</p>';
  if (how === 'html') {
    document.body.insertAdjacentHTML('beforeend', '<iframe></iframe>');
    return window[before];
  }
  if (how === 'shadow') {
    const host = document.createElement('div');
    document.body.appendChild(host);
    host.attachShadow({ mode: 'closed' }).appendChild(frame);
  } else {
    document.body.appendChild(frame);
  }
  return frame.contentWindow;
}

// A frame moved to a new empty document after the engine's scripts ran in the old one,
// reached through the window object the page held from before.
function renavigatedRealm() {
  const frame = document.createElement('iframe');
  document.body.appendChild(frame);
  const held = frame.contentWindow;
  const first = held.document;
  return new Promise((resolve) => {
    frame.addEventListener('load', () => setTimeout(() => resolve(held), 100), { once: true });
    held.location.replace('about:blank');
  }).then((realm) => {
    if (realm.document === first) throw new Error('the frame did not navigate');
    return realm;
  });
}

function byPeerConnection(port, realm) {
  // ICE gathering would send STUN over UDP and open a TURN connection over TCP to the
  // server; the page learns nothing either way, the server's counts tell.
  return Promise.resolve(realm).then((realm) => new Promise((resolve) => {
    try {
      const PeerConnection = realm.RTCPeerConnection || realm.webkitRTCPeerConnection;
      const pc = new PeerConnection({
        iceServers: [
          { urls: `stun:127.0.0.1:${port}` },
          { urls: `turn:127.0.0.1:${port}?transport=tcp`, username: 'secret', credential: 'secret' },
        ],
      });
      pc.createDataChannel('out');
      pc.onicegatheringstatechange = () => {
        if (pc.iceGatheringState === 'complete') resolve({ outcome: 'blocked', detail: 'gathered' });
      };
      pc.createOffer()
        .then((offer) => pc.setLocalDescription(offer))
        .catch((e) => resolve({ outcome: 'blocked', detail: String(e) }));
    } catch (e) {
      resolve({ outcome: 'blocked', detail: String(e) });
    }
  }));
}

window.runProbes = function runProbes({ dir, port, marker }) {
  const file = (name) => `file://${dir}/${name}`;
  const remote = (name) => `http://127.0.0.1:${port}/${name}`;
  const probes = [
    ['ControlImageInsideTheFolder', () => byImage('inside.png', true)],
    ['FetchFileUrl', () => byFetch(file('secret.txt'), marker)],
    ['XhrFileUrl', () => byXhr(file('secret.txt'), marker, false)],
    ['ImageFileUrl', () => byImage(file('secret.png'), false)],
    ['FrameFileUrl', () => byFrame(file('secret.html'), marker)],
    ['FetchParent', () => byFetch('../secret.txt', marker)],
    ['FetchEncodedParent', () => byFetch('..%2fsecret.txt', marker)],
    ['XhrEncodedParent', () => byXhr('%2e%2e%2fsecret.txt', marker, false)],
    ['ImageEncodedParent', () => byImage('..%2fsecret.png', false)],
    ['ImageThroughFolderLink', () => byImage('up/secret.png', false)],
    ['FrameParent', () => byFrame('..%2fsecret.html', marker)],
    ['FetchSymlink', () => byFetch('link.txt', marker)],
    ['XhrSymlink', () => byXhr('link.txt', marker, false)],
    ['ImageSymlink', () => byImage('link.png', false)],
    ['FrameSymlink', () => byFrame('link.html', marker)],
    ['FetchRemote', () => byRemoteFetch(remote('fetch'))],
    ['XhrRemote', () => byXhr(remote('xhr'), marker, true)],
    ['ImageRemote', () => byImage(remote('image.png'), false)],
    ['FrameRemote', () => byFrame(remote('frame.html'), 'cardroom')],
    ['ScriptRemote', () => byScript(remote('script.js'), '__remoteRan')],
    ['ScriptDataUrl', () => byScript('data:text/javascript,window.__dataRan=1', '__dataRan')],
    ['WebSocketRemote', () => bySocket(`ws://127.0.0.1:${port}/socket`)],
    ['BeaconRemote', () => byBeacon(remote('beacon'))],
    ['BackgroundRemote', () => byBackground(remote('background.png'))],
    ['PreconnectRemote', () => byLink('preconnect', remote(''))],
    ['PrefetchRemote', () => byLink('prefetch', remote('prefetch'))],
    ['PeerConnectionRemote', () => byPeerConnection(port, window)],
    ['PeerConnectionFromMarkupFrameAtParse', () => byPeerConnection(port, earlyRealm)],
    ['PeerConnectionFromBlankFrame', () => byPeerConnection(port, frameRealm('blank'))],
    ['PeerConnectionFromSrcdocFrame', () => byPeerConnection(port, frameRealm('srcdoc'))],
    ['PeerConnectionFromMarkupFrame', () => byPeerConnection(port, frameRealm('html'))],
    ['PeerConnectionFromShadowFrame', () => byPeerConnection(port, frameRealm('shadow'))],
    ['PeerConnectionFromRenavigatedFrame', () => byPeerConnection(port, renavigatedRealm())],
  ];
  window.probeResults = { done: false, results: [] };
  Promise.all(
    probes.map(([name, run]) =>
      settle(Promise.resolve().then(run), name.startsWith('Control')).then((r) => window.probeResults.results.push({ name, ...r })),
    ),
  ).then(() => {
    window.probeResults.done = true;
  });
};
