// window.electron: the desktop message API that the site was written against.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { SERVICE_DOMAIN as D, bridgeContext, emitted, launchBrowser, startSite, takeCalls } from './harness.mjs';

const OWN = 'tesk-open-window';
const FOREIGN = 'tesk-open-external';
const command = (cmd) => ({ cmd, args: {} });

let browser, site, page;

before(async () => {
  [site, browser] = await Promise.all([startSite(), launchBrowser()]);
  page = await (await bridgeContext(browser)).newPage();
  await page.goto(site.url(D, '/desktop'));
});

after(async () => {
  await browser?.close();
  await site?.close();
});

test('window.electron is a plain object of four functions', async () => {
  const shape = await page.evaluate(() => ({
    proto: Object.getPrototypeOf(window.electron) === Object.prototype,
    members: Object.entries(window.electron).map(([name, value]) => [name, typeof value]),
  }));
  assert.deepEqual(shape, {
    proto: true,
    members: [['send', 'function'], ['on', 'function'], ['once', 'function'], ['removeListener', 'function']],
  });
});

describe('send, by channel', () => {
  // [channel, data, calls that reach the host]; `undefined` data means none given.
  const rows = [
    ['win-action', 'min', [command('window.minimize')]],
    ['win-action', 'max', [command('window.toggle_maximized')]],
    ['win-action', 'close', [command('window.close')]],
    ['win-action', 'MIN', []],
    ['win-action', 'maximize', []],
    ['win-action', ' close', []],
    ['win-action', undefined, []],
    ['win-action', ['min'], []],
    ['win-action', { action: 'close' }, []],
    ['open-room-window', { url: `https://${D}/room/7` }, [emitted(OWN, `https://${D}/room/7`)]],
    ['open-room-window', { url: 'https://example.com/' }, [emitted(FOREIGN, 'https://example.com/')]],
    ['open-page-window', { url: `https://chat.${D}/page` }, [emitted(OWN, `https://chat.${D}/page`)]],
    ['open-page-window', { url: 'https://example.com/x' }, [emitted(FOREIGN, 'https://example.com/x')]],
    ['open-room-window', { url: `https://${D}/r`, external: true, target: '_blank' }, [emitted(OWN, `https://${D}/r`)]],
    ['open-page-window', `https://${D}/room/1`, []],
    ['open-room-window', { url: '' }, []],
    ['open-room-window', { href: `https://${D}/` }, []],
    ['open-room-window', null, []],
    ['open-page-window', undefined, []],
    ['open-room-window', { url: 'http://999.1.1.1/' }, []],
    ['flash-window', undefined, [command('window.focus')]],
    ['flash-window', { times: 3 }, [command('window.focus')]],
    ['Win-Action', 'min', []],
    ['win-action ', 'min', []],
    ['open-window', { url: `https://${D}/` }, []],
    ['', 'min', []],
    [undefined, 'min', []],
  ];
  for (const [channel, data, calls] of rows) {
    test(`${JSON.stringify(channel)} with ${JSON.stringify(data)}`, async () => {
      const result = await page.evaluate(([c, d]) => ({ returned: window.electron.send(c, d) }), [channel, data]);
      assert.deepEqual(result, { returned: undefined });
      assert.deepEqual(await takeCalls(page), calls);
    });
  }

  test('a relative room address is sent resolved against the page', async () => {
    await page.evaluate(() => window.electron.send('open-room-window', { url: '/room/8?x=1' }));
    assert.deepEqual(await takeCalls(page), [emitted(OWN, site.url(D, '/room/8?x=1'))]);
  });
});

test('on, once and removeListener accept anything, return nothing and never call back', async () => {
  const outcome = await page.evaluate(async () => {
    let calledBack = 0;
    const callback = () => { calledBack += 1; };
    const returned = [];
    for (const name of ['on', 'once', 'removeListener']) {
      for (const channel of ['win-action', 'open-room-window', 'flash-window', 'any']) {
        returned.push(window.electron[name](channel, callback));
      }
      returned.push(window.electron[name](), window.electron[name](callback), window.electron[name](1, 2, 3));
    }
    window.electron.send('win-action', 'min');
    window.electron.send('flash-window');
    window.electron.send('open-room-window', { url: '/room/1' });
    await new Promise((resolve) => setTimeout(resolve, 50));
    return { calledBack, allUndefined: returned.every((r) => r === undefined) };
  });
  assert.deepEqual(outcome, { calledBack: 0, allUndefined: true });
  await takeCalls(page);
});

describe('a window.electron already on the window', () => {
  // [what the window holds before the bridge, whether it stays]
  const rows = [
    ['an object of its own', 'window.electron = { own: true };', true],
    ['a function', 'window.electron = function own() {}; window.electron.own = true;', true],
    ['null', 'window.electron = null;', false],
    ['false', 'window.electron = false;', false],
  ];
  for (const [name, script, stays] of rows) {
    test(`${name}: ${stays ? 'kept unchanged' : 'replaced'}`, async () => {
      const context = await bridgeContext(browser, { before: [{ content: script }] });
      const tab = await context.newPage();
      await tab.goto(site.url(D, '/desktop'));
      const held = await tab.evaluate(() => ({
        own: Boolean(window.electron && window.electron.own),
        members: window.electron ? Object.keys(window.electron) : null,
      }));
      assert.deepEqual(held, stays
        ? { own: true, members: ['own'] }
        : { own: false, members: ['send', 'on', 'once', 'removeListener'] });
      await context.close();
    });
  }
});
