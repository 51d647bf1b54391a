// Foreign links leave through the system's default handler, which here is the
// open recorder named by the profile's mimeapps.list.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import { DOMAIN, FOREIGN, clickElement, opened, openedAfter, site, startShellOnScreen } from './harness.mjs';

describe('foreign links', () => {
  let shell;
  let main;
  let window;

  before(async () => {
    ({ shell, main, window } = await startShellOnScreen());
  });

  const links = [
    ['a web link with an ampersand and a percent escape', '#foreign-link', `https://${FOREIGN}/news?id=7&ref=orvane%20app`],
    ['a mail link', '#mail-link', `mailto:help@${DOMAIN}?subject=Hello%20there&body=a%26b`],
  ];
  for (const [name, selector, url] of links) {
    test(`${name} reaches the default handler as one unchanged argument; the page stays`, async () => {
      const since = site.mark();
      const before = await main.act('return location.href');
      await clickElement(main, window, selector);
      const { argv } = await site.waitFor((e) => e.type === 'opened', { since, what: 'the default handler' });
      assert.deepEqual(argv, [url]);
      assert.deepEqual(await openedAfter(main, since), [[url]], 'opened once');
      assert.equal(await main.act('return location.href'), before);
      const seen = site.all((e) => (e.type === 'click' && e.client === main.client) || e.type === 'pagehide' ||
        (e.type === 'hello' && e.top), since);
      assert.deepEqual(seen, [], 'the page saw no click and did not navigate');
    });
  }

  test('a foreign address given to send("open-room-window") goes out as well', async () => {
    const since = site.mark();
    const url = `https://www.${FOREIGN}/a?b=1&c=%41`;
    await main.act(`window.electron.send('open-room-window', { url: ${JSON.stringify(url)} })`);
    // Each open starts its own recorder, so reports may come in either order:
    // wait for this one before the sentinel's.
    await site.waitFor((e) => e.type === 'opened' && e.argv.includes(url), { since, what: 'the default handler' });
    assert.deepEqual(await openedAfter(main, since), [[url]]);
    assert.equal(shell.windows().length, 1, 'no room window');
  });

  test('an own link navigates inside the window and hands nothing out', async () => {
    const since = site.mark();
    await clickElement(main, window, '#about-link');
    await site.waitFor((e) => e.type === 'hello' && e.path === '/about', { since, what: 'the about page' });
    assert.deepEqual(opened(since), []);
    assert.equal(shell.windows().length, 1);
  });
});
