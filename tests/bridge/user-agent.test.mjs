// The desktop marker in the user agent that page scripts read.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { SERVICE_DOMAIN as D, VERSION, bridgeContext, launchBrowser, startSite } from './harness.mjs';

const MARKED = `Netscape VarnelDesktopApp/${VERSION}`;
const FIRST_SCRIPT_PAGE = '<!doctype html><script>window.firstRead = navigator.userAgent;</script>';

let browser, site, page, engine;

before(async () => {
  [site, browser] = await Promise.all([startSite(), launchBrowser()]);
  site.page('/first', FIRST_SCRIPT_PAGE);
  const bare = await browser.newPage({ ignoreHTTPSErrors: true });
  await bare.goto(site.url(D, '/bare'));
  engine = await bare.evaluate(() => ({
    userAgent: navigator.userAgent,
    appVersion: navigator.appVersion,
    platform: navigator.platform,
    vendor: navigator.vendor,
  }));
  await bare.close();
  page = await (await bridgeContext(browser)).newPage();
  await page.goto(site.url(D, '/first'));
});

after(async () => {
  await browser?.close();
  await site?.close();
});

test('the page\'s first script reads the application name and the marker token', async () => {
  const read = await page.evaluate(() => window.firstRead);
  assert.equal(read, MARKED);
  assert.match(read, /VarnelDesktopApp/);
  assert.doesNotMatch(read, /Mozilla|AppleWebKit|Chrome|Safari/);
});

test('an own accessor on the navigator: configurable, getter only', async () => {
  const descriptor = await page.evaluate(() => {
    const d = Object.getOwnPropertyDescriptor(navigator, 'userAgent');
    return { get: typeof d.get, set: typeof d.set, configurable: d.configurable };
  });
  assert.deepEqual(descriptor, { get: 'function', set: 'undefined', configurable: true });
});

test('the application name is read afresh, through the object the getter is called on', async () => {
  const reads = await page.evaluate(() => {
    const getter = Object.getOwnPropertyDescriptor(navigator, 'userAgent').get;
    const borrowed = getter.call({ appName: 'Other' });
    Object.defineProperty(navigator, 'appName', { value: 'Renamed', configurable: true });
    const renamed = navigator.userAgent;
    delete navigator.appName;
    return [borrowed, renamed, navigator.userAgent];
  });
  assert.deepEqual(reads, [`Other VarnelDesktopApp/${VERSION}`, `Renamed VarnelDesktopApp/${VERSION}`, MARKED]);
});

test('requests and the other navigator properties keep the engine\'s values', async () => {
  const seen = await page.evaluate(async () => ({
    header: await (await fetch('/user-agent')).text(),
    appVersion: navigator.appVersion,
    platform: navigator.platform,
    vendor: navigator.vendor,
  }));
  assert.deepEqual(seen, {
    header: engine.userAgent,
    appVersion: engine.appVersion,
    platform: engine.platform,
    vendor: engine.vendor,
  });
});

describe('an engine user agent that already holds the marker', () => {
  // [engine's user agent, what page scripts read]
  const rows = [
    ['Mozilla/5.0 (X11) TeskDesktopApp/2.0', 'Mozilla/5.0 (X11) TeskDesktopApp/2.0'],
    ['TeskDesktopApp', 'TeskDesktopApp'],
    ['xTeskDesktopAppx', 'xTeskDesktopAppx'],
    ['Mozilla/5.0 teskdesktopapp/2.0', MARKED],
    [`Mozilla/5.0 VarnelDesktopApp/${VERSION}`, MARKED],
  ];
  for (const [userAgent, read] of rows) {
    test(`${userAgent} -> ${read}`, async () => {
      const context = await bridgeContext(browser, { userAgent });
      const tab = await context.newPage();
      await tab.goto(site.url(D, '/first'));
      assert.deepEqual(await tab.evaluate(() => ({
        read: window.firstRead,
        own: Object.getOwnPropertyDescriptor(navigator, 'userAgent') !== undefined,
      })), { read, own: read === MARKED });
      await context.close();
    });
  }
});
