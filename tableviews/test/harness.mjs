// Serves a view and the scripted host over a local HTTP server on a free port and runs headless
// Chromium against it, either dumping the host's DOM or taking a screenshot. Every run is bounded
// by a time limit after which Chromium is killed.

import { createServer } from 'node:http';
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname, extname, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';

const HERE = dirname(fileURLToPath(import.meta.url));
export const CHROMIUM = process.env.CR_CHROMIUM || '/usr/bin/chromium';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.txt': 'text/plain; charset=utf-8',
};

// /view/<file> from the view folder, or from test/data for the pictures and logos that the
// client's cache folder holds beside the view; /data/<file> from test/data; /host.* from test/.
function resolve(url, viewDir) {
  const path = decodeURIComponent(new URL(url, 'http://x').pathname);
  const [, first, ...rest] = path.split('/');
  const name = rest.join('/');
  if (name && (name.includes('..') || normalize(name) !== name)) return null;
  if (first === 'view' && name) return existsSync(join(viewDir, name)) ? join(viewDir, name) : join(HERE, 'data', name);
  if (first === 'data' && name) return join(HERE, 'data', name);
  if (['host.html', 'host.js'].includes(first) && !name) return join(HERE, first);
  return null;
}

export function startServer(viewDir = join(HERE, '..', 'holdem')) {
  const server = createServer((req, res) => {
    const file = resolve(req.url, viewDir);
    if (!file || !existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
    res.end(readFileSync(file));
  });
  return new Promise((ok) => server.listen(0, '127.0.0.1', () => ok({ server, port: server.address().port })));
}

export function chromiumAvailable() {
  return existsSync(CHROMIUM);
}

// Runs Chromium; resolves with its stdout (the DOM), or writes a screenshot when `screenshot`
// names a file. A start-up failure of the browser itself is retried once.
export async function runChromium(url, opts = {}) {
  try {
    return await runChromiumOnce(url, opts);
  } catch (err) {
    if (err.killed) throw err;
    return runChromiumOnce(url, opts);
  }
}

function runChromiumOnce(url, { screenshot, size = [784, 552], budgetMs = 4000, limitMs = 60000 } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'cr-chromium-'));
  const args = [
    '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-dev-shm-usage', '--mute-audio', '--hide-scrollbars', '--force-device-scale-factor=1',
    `--user-data-dir=${profile}`, `--window-size=${size[0]},${size[1]}`, `--virtual-time-budget=${budgetMs}`,
    screenshot ? `--screenshot=${screenshot}` : '--dump-dom',
    url,
  ];
  return new Promise((ok, fail) => {
    const child = spawn(CHROMIUM, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => { err += d; });
    const timer = setTimeout(() => child.kill('SIGKILL'), limitMs);
    child.on('close', (code, signal) => {
      clearTimeout(timer);
      rmSync(profile, { recursive: true, force: true });
      if (signal) fail(Object.assign(new Error(`chromium killed (${signal}) after ${limitMs} ms\n${err.slice(-2000)}`), { killed: true }));
      else if (code !== 0) fail(new Error(`chromium exited with ${code}\n${err.slice(-2000)}`));
      else ok(out);
    });
  });
}

// Plays a script through the scripted host and returns the host's result object.
// `settleMs` is how long the host waits after the script before it reports (page time).
export async function playScript(port, script, { settleMs = 300, ...opts } = {}) {
  const dom = await runChromium(`http://127.0.0.1:${port}/host.html?script=${encodeURIComponent(script)}&settle=${settleMs}`, opts);
  const m = /<pre id="result">([\s\S]*?)<\/pre>/.exec(dom);
  if (!m || !m[1]) throw new Error(`the host wrote no result:\n${dom.slice(0, 2000)}`);
  const text = m[1].replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&amp;/g, '&');
  return JSON.parse(text);
}
