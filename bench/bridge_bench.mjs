// The page bridge's own cost per document in Chromium: the time between two
// time stamps taken just before and just after it at document start, and
// around its work at DOMContentLoaded, each against an empty script in its
// place. Reads the configured bridge from BRIDGE_JS (see tests/bridge/harness.mjs).
//
//   BRIDGE_JS=build/bridge/bridge.js node bench/bridge_bench.mjs [loads]
import { BRIDGE, SERVICE_DOMAIN, launchBrowser, startSite } from '../tests/bridge/harness.mjs';

const LOADS = Number(process.argv[2]) || 200;

// Cross-origin isolation gives performance.now() its fine resolution.
const ISOLATED = {
  'cross-origin-opener-policy': 'same-origin',
  'cross-origin-embedder-policy': 'require-corp',
};

// A page shaped like the service's: a dark root, a title bar, some links.
const PAGE = `<!doctype html><html class="dark" lang="ar"><head><meta charset="utf-8"><title>bench</title></head>
<body><div class="titlebar" style="-webkit-app-region: drag">Title<button>x</button></div>
${Array.from({ length: 50 }, (_, i) => `<p><a href="/room/${i}">room ${i}</a> <a href="https://example.com/${i}">out</a></p>`).join('\n')}
</body></html>`;

const BEFORE = () => {
  window.benchTimes = { start: performance.now() };
  window.addEventListener('DOMContentLoaded', () => { benchTimes.loadedStart = performance.now(); });
};
const AFTER = () => {
  benchTimes.end = performance.now();
  window.addEventListener('DOMContentLoaded', () => { benchTimes.loadedEnd = performance.now(); });
};

async function timedContext(browser, script) {
  const context = await browser.newContext({ ignoreHTTPSErrors: true });
  await context.addInitScript({ content: 'window.__VARNEL_IPC__ = { invoke: () => Promise.resolve() };' });
  await context.addInitScript(BEFORE);
  await context.addInitScript({ content: script });
  await context.addInitScript(AFTER);
  return context.newPage();
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const micros = (ms) => `${(ms * 1000).toFixed(1)} µs`;

const [site, browser] = await Promise.all([startSite(), launchBrowser()]);
try {
  site.page('/bench', PAGE, ISOLATED);
  const url = site.url(SERVICE_DOMAIN, '/bench');
  const pages = { bridge: await timedContext(browser, BRIDGE), empty: await timedContext(browser, '') };
  const runs = { bridge: { start: [], loaded: [] }, empty: { start: [], loaded: [] } };
  let isolated = true;
  // Interleaved, so that drift in the machine's load hits both alike.
  for (let i = 0; i < LOADS; i++) {
    for (const name of ['bridge', 'empty']) {
      await pages[name].goto(url, { waitUntil: 'domcontentloaded' });
      const t = await pages[name].evaluate(() => ({ ...window.benchTimes, isolated: crossOriginIsolated }));
      isolated &&= t.isolated;
      runs[name].start.push(t.end - t.start);
      runs[name].loaded.push(t.loadedEnd - t.loadedStart);
    }
  }
  const start = median(runs.bridge.start) - median(runs.empty.start);
  const loaded = median(runs.bridge.loaded) - median(runs.empty.loaded);
  console.log(`bridge_bench: ${BRIDGE.length} bytes, ${browser.version()}, ${LOADS} loads each` +
    `${isolated ? '' : ' (timer not isolated: coarse resolution)'}`);
  console.log(`  at document start   median ${micros(median(runs.bridge.start))}` +
    ` (empty script ${micros(median(runs.empty.start))}): bridge ${micros(start)}`);
  console.log(`  at DOMContentLoaded median ${micros(median(runs.bridge.loaded))}` +
    ` (empty script ${micros(median(runs.empty.loaded))}): bridge ${micros(loaded)}`);
  console.log(`  per document        ${micros(start + loaded)} = ${(start + loaded).toFixed(3)} ms`);
} finally {
  await browser.close();
  await site.close();
}
