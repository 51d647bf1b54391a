// The page bridge's own cost per document in WebKitGTK, the engine the shell
// runs on. Two minimal WebKitGTK programs load the same page over and over,
// taking turns: one runs the bridge at document start, the other an empty
// script in its place. The page reads its stored theme in its first script,
// as the service's site does, so the first local-storage access of a document
// is paid in both: what the bridge adds is the difference between the two.
import { spawn } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import https from 'node:https';
import { join } from 'node:path';
import { bootstrapInterval, median, quantile } from './median.mjs';
import { BUILD, DOMAIN } from './programs.mjs';
import { makeProfile } from '../demo/shell.mjs';

const PORT = 8443;

const BEFORE = `window.benchTimes = { start: performance.now() };
window.addEventListener('DOMContentLoaded', () => { benchTimes.loadedStart = performance.now(); });`;
const AFTER = `benchTimes.end = performance.now();
window.addEventListener('DOMContentLoaded', () => { benchTimes.loadedEnd = performance.now(); });`;
// The host's object as the bridge finds it; no call is made at document start.
const IPC_STUB = 'window.__VARNEL_IPC__ = Object.freeze({ invoke: () => Promise.resolve() });';

// Shaped like the service's page: a dark root, a title bar, links, and a
// first script that reads the stored theme.
const PAGE = `<!doctype html><html class="dark" lang="ar"><head><meta charset="utf-8"><title>bench</title>
<script>benchTimes.first = performance.now(); window.storedTheme = localStorage.getItem('theme');
document.documentElement.classList.toggle('dark', window.storedTheme === 'dark');
benchTimes.firstEnd = performance.now();</script></head>
<body><div class="titlebar" style="-webkit-app-region: drag">Title<button>x</button></div>
${Array.from({ length: 50 }, (_, i) => `<p><a href="/room/${i}">room ${i}</a> <a href="https://example.com/${i}">out</a></p>`).join('\n')}
<script>
window.addEventListener('load', () => setTimeout(async () => {
  const answer = await fetch('/result?arm=' + location.hash.slice(1), { method: 'POST',
    body: JSON.stringify({ ...benchTimes, isolated: self.crossOriginIsolated }) });
  if ((await answer.text()) === 'again') location.reload();
}));
</script></body></html>`;

// Cross-origin isolation gives performance.now() its finest resolution.
const ISOLATED = {
  'cross-origin-opener-policy': 'same-origin',
  'cross-origin-embedder-policy': 'require-corp',
};

export async function measureBridge({ loads = 200, warmup = 10 } = {}) {
  const dir = join(process.env.SANDBOX_DIR, 'bridge-bench');
  mkdirSync(dir, { recursive: true });
  const script = (name, text) => {
    const file = join(dir, name);
    writeFileSync(file, text);
    return file;
  };
  const bridge = readFileSync(process.env.BRIDGE_JS || join(BUILD, 'bridge', 'bridge.js'), 'utf8');
  const files = {
    stub: script('stub.js', IPC_STUB), before: script('before.js', BEFORE), after: script('after.js', AFTER),
    bridge: script('bridge.js', bridge), empty: script('empty.js', ''),
  };

  // The two arms take turns: an arm that is ahead waits for the other.
  const arms = { bridge: { runs: [], held: null }, empty: { runs: [], held: null } };
  let finish;
  const finished = new Promise((resolve) => { finish = resolve; });
  const other = (name) => (name === 'bridge' ? 'empty' : 'bridge');
  const answer = (res, name) => res.end(arms[name].runs.length < loads + warmup ? 'again' : 'done');

  const server = https.createServer({
    cert: readFileSync(join(process.env.SANDBOX_DIR, 'site.crt')),
    key: readFileSync(join(process.env.SANDBOX_DIR, 'site.key')),
  }, (req, res) => {
    const url = new URL(req.url, `https://${DOMAIN}`);
    if (req.method === 'GET' && url.pathname === '/bench') {
      res.writeHead(200, { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store', ...ISOLATED });
      return res.end(PAGE);
    }
    if (req.method === 'POST' && url.pathname === '/result') {
      let body = '';
      req.setEncoding('utf8');
      req.on('data', (c) => { body += c; });
      req.on('end', () => {
        const name = url.searchParams.get('arm');
        const arm = arms[name];
        if (!arm) return res.writeHead(400).end();
        arm.runs.push(JSON.parse(body));
        const total = loads + warmup;
        const rival = arms[other(name)];
        if (arms.bridge.runs.length >= total && arms.empty.runs.length >= total) finish();
        // One load at a time: the arm that reported waits while the other loads.
        if (arm.runs.length < total && rival.runs.length < total) {
          arm.held = res;
        } else {
          answer(res, name);
        }
        if (rival.held) {
          answer(rival.held, other(name));
          rival.held = null;
        }
        return undefined;
      });
      return undefined;
    }
    return res.writeHead(404).end();
  });
  await new Promise((resolve) => server.listen(PORT, '127.0.0.1', resolve));

  const programs = ['bridge', 'empty'].map((name) => {
    const profile = makeProfile(join(dir, `profile-${name}`));
    const args = [`https://${DOMAIN}:${PORT}/bench#${name}`, '--cairo'];
    for (const file of [files.stub, files.before, files[name], files.after]) args.push('--user-script', file);
    const proc = spawn(join(BUILD, 'bench', 'minimal_webkit'), args, { env: { ...process.env, ...profile.env },
      stdio: 'ignore' });
    return proc;
  });
  try {
    await Promise.race([finished, ...programs.map((p) => new Promise((resolve, reject) => p.on('exit', () =>
      reject(new Error('a minimal WebKitGTK program ended early')))))]);
  } finally {
    for (const p of programs) p.kill('SIGTERM');
    server.close();
  }

  const figures = {};
  for (const name of ['bridge', 'empty']) {
    const runs = arms[name].runs.slice(warmup);
    figures[name] = {
      // Document start to the end of the page's first script: the bridge (or
      // nothing) and the first local-storage access, wherever it happens.
      start: runs.map((t) => t.firstEnd - t.start),
      loaded: runs.map((t) => t.loadedEnd - t.loadedStart),
      isolated: runs.every((t) => t.isolated),
    };
  }
  const startCost = median(figures.bridge.start) - median(figures.empty.start);
  const loadedCost = median(figures.bridge.loaded) - median(figures.empty.loaded);
  // Loads, not single readings, are drawn again: each holds both figures.
  const perDocument = (bridgeRuns, emptyRuns) => median(bridgeRuns.map((t) => t.start)) -
    median(emptyRuns.map((t) => t.start)) + median(bridgeRuns.map((t) => t.loaded)) - median(emptyRuns.map((t) => t.loaded));
  const pairs = (f) => f.start.map((start, i) => ({ start, loaded: f.loaded[i] }));
  const interval = bootstrapInterval(pairs(figures.bridge), pairs(figures.empty), perDocument);
  // The timer's step, from the smallest gap between distinct readings.
  const readings = [...new Set([...figures.bridge.start, ...figures.empty.start].map((v) => Math.round(v * 1e6)))];
  readings.sort((a, b) => a - b);
  let step = Infinity;
  for (let i = 1; i < readings.length; i++) step = Math.min(step, readings[i] - readings[i - 1]);
  return {
    loads, bytes: bridge.length, isolated: figures.bridge.isolated && figures.empty.isolated,
    timerStepMs: step / 1e6,
    startBridge: median(figures.bridge.start), startEmpty: median(figures.empty.start),
    loadedBridge: median(figures.bridge.loaded), loadedEmpty: median(figures.empty.loaded),
    startCost, loadedCost, perDocument: startCost + loadedCost, interval,
    p90Bridge: quantile(figures.bridge.start, 0.9), p90Empty: quantile(figures.empty.start, 0.9),
  };
}
