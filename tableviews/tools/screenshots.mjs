// Takes screenshots of table scripts for the documentation:
//   node tableviews/tools/screenshots.mjs [outdir]
// writes <outdir>/table-<script>.png (default docs/screenshots) for each script below.

import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { mkdirSync } from 'node:fs';
import { startServer, runChromium } from '../test/harness.mjs';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const SCRIPTS = ['holdem-midhand', 'omahahilo-showdown', 'studhilo-fifth'];

const out = process.argv[2] || join(ROOT, 'docs', 'screenshots');
mkdirSync(out, { recursive: true });
const { server, port } = await startServer();
try {
  for (const name of SCRIPTS) {
    const file = join(out, `table-${name}.png`);
    await runChromium(`http://127.0.0.1:${port}/host.html?script=${name}.txt`, { screenshot: file, budgetMs: 3000 });
    console.log(file);
  }
} finally {
  server.close();
}
