// What the page can see of the bridge: nothing at all without the host's IPC
// object, and only the listed globals and listeners with it.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { SERVICE_DOMAIN as D, bridgeContext, launchBrowser, startSite } from './harness.mjs';

// Before the bridge: note every listener registration and observer start.
const SPY = () => {
  window.surface = { listeners: [], observed: 0 };
  const add = EventTarget.prototype.addEventListener;
  EventTarget.prototype.addEventListener = function (type, listener, options) {
    const where = this === window ? 'window' : this === document ? 'document' : String(this);
    const capture = options === true || Boolean(options && options.capture);
    surface.listeners.push([where, type, capture]);
    return add.call(this, type, listener, options);
  };
  const observe = MutationObserver.prototype.observe;
  MutationObserver.prototype.observe = function (...args) {
    surface.observed += 1;
    return observe.apply(this, args);
  };
};

// The first script of the page takes stock; the rest is read after the load.
const PAGE = `<!doctype html><html class="dark"><head><script>
  window.atFirstScript = {
    listeners: surface.listeners.slice(),
    observed: surface.observed,
    globals: Object.getOwnPropertyNames(window),
    open: Function.prototype.toString.call(window.open),
    matchMedia: Function.prototype.toString.call(window.matchMedia),
    electron: 'electron' in window,
    flag: '__qxMM' in window,
    userAgentOwn: Object.getOwnPropertyDescriptor(navigator, 'userAgent') !== undefined,
    userAgent: navigator.userAgent,
    theme: localStorage.getItem('theme'),
  };
</script></head><body>surface</body></html>`;

let browser, site;

before(async () => {
  [site, browser] = await Promise.all([startSite(), launchBrowser()]);
  site.page('/surface', PAGE);
});

after(async () => {
  await browser?.close();
  await site?.close();
});

// Loads the page with a stored dark theme, dark mode emulated and the root
// marked dark; reports what its first script saw and the state after the load.
async function takeStock(options) {
  let context;
  if (options === 'bare') {
    context = await browser.newContext({ ignoreHTTPSErrors: true, colorScheme: 'dark' });
    await context.addInitScript(SPY);
  } else {
    context = await bridgeContext(browser, { ...options, before: [SPY], colorScheme: 'dark' });
  }
  const page = await context.newPage();
  await page.goto(site.url(D, '/seed'));
  await page.evaluate(() => localStorage.setItem('theme', 'dark'));
  await page.goto(site.url(D, '/surface'));
  const stock = await page.evaluate(() => ({
    ...window.atFirstScript,
    afterLoad: {
      listeners: surface.listeners.length,
      observed: surface.observed,
      rootClass: document.documentElement.className,
      rootScheme: document.documentElement.style.colorScheme,
      darkQuery: window.matchMedia('(prefers-color-scheme: dark)').matches,
      theme: localStorage.getItem('theme'),
    },
  }));
  await context.close();
  return stock;
}

let bare;

describe('without the IPC object the page is untouched', () => {
  before(async () => {
    bare = await takeStock('bare');
  });

  test('the stock of a page without the bridge, for comparison', () => {
    assert.match(bare.open, /\[native code\]/);
    assert.equal(bare.afterLoad.darkQuery, true);
    assert.equal(bare.afterLoad.rootClass, 'dark');
  });

  for (const ipc of ['absent', null, false, 0, '']) {
    test(`IPC object ${JSON.stringify(ipc)}`, async () => {
      const stock = await takeStock({ ipc });
      // The falsy value itself is a global of the test's making.
      const globals = stock.globals.filter((name) => name !== '__VARNEL_IPC__');
      assert.deepEqual({ ...stock, globals }, bare);
    });
  }
});

test('with the IPC object: the listed globals, listeners and one observer', async () => {
  bare ??= await takeStock('bare');
  const stock = await takeStock({ ipc: 'record' });
  const added = stock.globals.filter((name) => !bare.globals.includes(name)).sort();
  assert.deepEqual(added, ['__VARNEL_IPC__', '__qxMM', 'electron']);
  assert.deepEqual(bare.globals.filter((name) => !stock.globals.includes(name)), []);
  assert.deepEqual(stock.listeners, [
    ['window', 'DOMContentLoaded', false],
    ['document', 'click', true],
    ['document', 'mousedown', true],
  ]);
  assert.doesNotMatch(stock.open, /\[native code\]/);
  assert.doesNotMatch(stock.matchMedia, /\[native code\]/);
  assert.equal(stock.userAgentOwn, true);
  assert.deepEqual(stock.afterLoad, {
    listeners: 3,
    observed: 1,
    rootClass: '',
    rootScheme: 'light',
    darkQuery: false,
    theme: 'light',
  });
});
