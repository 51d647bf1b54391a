// No failure of the host or of one adjustment ever reaches the page's scripts.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { SERVICE_DOMAIN as D, VERSION, bridgeContext, launchBrowser, startSite } from './harness.mjs';

// Before the bridge: collect whatever error would reach the page.
const CATCH_ERRORS = () => {
  window.pageErrors = [];
  window.addEventListener('error', (event) => pageErrors.push(`error: ${event.message}`));
  window.addEventListener('unhandledrejection', (event) => pageErrors.push(`rejection: ${event.reason}`));
};

const PAGE = `<!doctype html><meta charset="utf-8"><title>failures</title>
<div class="titlebar" id="bar">title</div>
<a id="foreign" href="https://example.com/">foreign</a>
<script>window.marker = 'failures page';</script>`;

// Host calls the exercise makes: two opens, six sends, one link, one press.
const CALLS = 10;

let browser, site;

before(async () => {
  [site, browser] = await Promise.all([startSite(), launchBrowser()]);
  site.page('/failures', PAGE);
});

after(async () => {
  await browser?.close();
  await site?.close();
});

// Opens the page in a context made with `options`, runs every path that calls
// the host, and reports what the page saw.
async function exercise(options) {
  const context = await bridgeContext(browser, { ...options, before: [CATCH_ERRORS, ...(options.before ?? [])] });
  const page = await context.newPage();
  const reported = [];
  page.on('pageerror', (error) => reported.push(`pageerror: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') reported.push(`console: ${message.text()}`);
  });
  await page.goto(site.url(D, '/failures'));
  const returned = await page.evaluate(() => {
    const sends = [
      ['win-action', 'min'], ['win-action', 'max'], ['win-action', 'close'], ['flash-window'],
      ['open-room-window', { url: '/room/1' }], ['open-page-window', { url: 'https://example.com/' }],
    ].map(([channel, data]) => window.electron.send(channel, data));
    return {
      opens: [window.open('/room/2'), window.open('https://example.com/')],
      sends,
    };
  });
  await page.click('#foreign');
  await page.mouse.move(0, 0);
  await page.hover('#bar');
  await page.mouse.down();
  await page.mouse.up();
  await page.waitForTimeout(100);
  const after = await page.evaluate(() => ({
    errors: window.pageErrors,
    stayed: window.marker === 'failures page',
    attempted: window.__VARNEL_IPC__.calls ? window.__VARNEL_IPC__.calls.length : null,
    userAgent: navigator.userAgent,
    flag: '__qxMM' in window,
    darkQuery: typeof window.matchMedia === 'function'
      ? window.matchMedia('(prefers-color-scheme: dark)').matches : 'missing',
    rootScheme: document.documentElement.style.colorScheme,
    electron: typeof window.electron.send,
  }));
  await context.close();
  return { ...returned, ...after, reported };
}

describe('a host that refuses every call', () => {
  // [how the stand-in fails, calls it sees]
  const rows = [
    ['throw', 'throws at once', CALLS],
    ['reject', 'rejects', CALLS],
    ['no-promise', 'returns no promise', CALLS],
    ['no-invoke', 'has no command call', null],
  ];
  for (const [ipc, name, attempted] of rows) {
    test(`an IPC object that ${name}: nothing surfaces, foreign links still cancelled`, async () => {
      const outcome = await exercise({ ipc, colorScheme: 'dark' });
      assert.deepEqual(outcome.opens, [null, null]);
      assert.deepEqual(outcome.sends, Array(6).fill(null).map(() => undefined));
      assert.deepEqual(outcome.errors, []);
      assert.deepEqual(outcome.reported, []);
      assert.equal(outcome.stayed, true, 'the foreign link did not navigate');
      assert.equal(outcome.attempted, attempted);
    });
  }
});

describe('one adjustment that cannot be made leaves the rest in place', () => {
  // [what the page breaks before the bridge runs, what to expect of that adjustment]
  const rows = [
    ['local storage that throws',
      'Object.defineProperty(window, "localStorage", { get() { throw new DOMException("denied", "SecurityError"); } });',
      {}],
    ['a storage write that throws',
      'Storage.prototype.setItem = function () { throw new DOMException("full", "QuotaExceededError"); };',
      {}],
    ['no matchMedia', 'window.matchMedia = undefined;', { darkQuery: 'missing', flag: false }],
    ['media lists whose answer cannot be redefined',
      'const engine = window.matchMedia.bind(window); window.matchMedia = (q) => Object.freeze(engine(q));',
      { darkQuery: true }],
    ['no MutationObserver', 'window.MutationObserver = function () { throw new Error("no observers"); };', {}],
    ['a user agent that cannot be redefined',
      'Object.defineProperty(navigator, "userAgent", { value: "Fixed/1.0", configurable: false });',
      { userAgent: 'Fixed/1.0' }],
  ];
  for (const [name, breakage, expected] of rows) {
    test(name, async () => {
      const outcome = await exercise({ ipc: 'record', colorScheme: 'dark', before: [{ content: breakage }] });
      assert.deepEqual(outcome.errors, []);
      assert.deepEqual(outcome.reported, []);
      assert.equal(outcome.attempted, CALLS);
      assert.deepEqual({
        userAgent: outcome.userAgent,
        darkQuery: outcome.darkQuery,
        flag: outcome.flag,
        rootScheme: outcome.rootScheme,
        electron: outcome.electron,
      }, {
        userAgent: `Netscape VarnelDesktopApp/${VERSION}`,
        darkQuery: false,
        flag: true,
        rootScheme: 'light',
        electron: 'function',
        ...expected,
      });
    });
  }
});
