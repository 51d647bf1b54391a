// What WebKitGTK does where the bridge's Chromium tests left the engine's
// behaviour open. Each test pins what this engine was seen to do.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import { DESKTOP_QUERY, DOMAIN, FOREIGN, clickElement, nextPage, opened, openedAfter, site, startShellOnScreen } from './harness.mjs';

describe('WebKitGTK', () => {
  let shell;
  let main;
  let window;

  before(async () => {
    ({ shell, main, window } = await startShellOnScreen());
  });

  async function goTo(page, path) {
    const since = site.mark();
    await page.fire(`location.assign(${JSON.stringify(path)})`);
    return nextPage(new URL(path, 'https://x').pathname, since);
  }

  test('the root element exists when the bridge runs: a "dark" class is gone by the first script', async () => {
    const probe = await goTo(main, '/probe'); // <html class="dark keep">
    assert.equal(probe.firstLook.rootClass, 'keep');
    assert.equal(probe.firstLook.rootScheme, 'light');
    main = await goTo(probe, `/desktop${DESKTOP_QUERY}`);
  });

  test('a host name with a blank does not parse, so window.open and send hand nothing out', async () => {
    const since = site.mark();
    const seen = await main.act(`
      const seen = {};
      try { new URL('https://a b.${DOMAIN}/room/x'); seen.parsed = 'parsed'; } catch (err) { seen.parsed = err.name; }
      const a = document.createElement('a');
      a.href = 'https://a b.${FOREIGN}/x';
      seen.href = a.href;
      seen.hostname = a.hostname;
      window.open('https://a b.${DOMAIN}/room/x');
      window.electron.send('open-room-window', { url: 'https://a b.${DOMAIN}/room/x' });
      window.open('https://a b.${FOREIGN}/x');
      return seen;`);
    // An unparsable href reads back as written, with no host.
    assert.deepEqual(seen, { parsed: 'TypeError', href: `https://a b.${FOREIGN}/x`, hostname: '' });
    assert.deepEqual(await openedAfter(main, since), []);
    assert.equal(shell.windows().length, 1);
  });

  test('init scripts do not run in frames: neither the bridge nor the host object is there', async () => {
    const since = site.mark();
    await main.act("const f = document.createElement('iframe'); f.src = '/blank'; document.body.append(f);");
    const frame = await site.waitFor((e) => e.type === 'hello' && !e.top && e.path === '/blank',
      { since, what: 'the same-origin frame' });
    assert.deepEqual([frame.firstLook.ipc, frame.firstLook.electron, frame.firstLook.globalApi],
      ['undefined', 'undefined', 'undefined']);
    assert.doesNotMatch(frame.firstLook.userAgent, /VarnelDesktopApp/);
    assert.equal(await site.act(frame.client, 'return window.__qxMM === undefined'), true);
  });

  test('a middle click on a foreign link raises auxclick only; the shell hands the link out and the page stays', async () => {
    const since = site.mark();
    const href = await main.act("return document.querySelector('#foreign-link').href");
    await clickElement(main, window, '#foreign-link', 2);
    await site.waitFor((e) => e.type === 'opened' && e.argv.includes(href), { since, what: 'the link to be handed out' });
    const clicks = site.all((e) => (e.type === 'click' || e.type === 'auxclick') && e.client === main.client, since);
    assert.deepEqual(clicks.map((e) => [e.type, e.button, e.prevented]), [['auxclick', 1, false]]);
    assert.deepEqual(opened(since), [[href]]);
    assert.deepEqual(site.all((e) => e.type === 'pagehide' && e.client === main.client, since), [], 'no navigation');
    assert.equal(shell.windows().length, 1);
  });

  test('a click on a link whose host has a blank goes nowhere: the page stays, nothing is handed out', async () => {
    const since = site.mark();
    await main.act(`const a = document.createElement('a'); a.id = 'blank-host'; a.textContent = 'blank';
      a.href = 'https://a b.${FOREIGN}/x'; document.querySelector('.links').append(a);`);
    await clickElement(main, window, '#blank-host');
    const click = await site.waitFor((e) => e.type === 'click' && e.client === main.client, { since, what: 'the click' });
    assert.equal(click.prevented, false, 'the bridge let the click through');
    // The engine decides on the blank link's navigation before this click's:
    // had it left the page, the next link would not be there to click.
    const about = site.mark();
    const left = main.client;
    await clickElement(main, window, '#about-link');
    main = await nextPage('/about', about);
    const leaving = (from) => site.all((e) => e.type === 'pagehide' && e.client === left, from).length;
    assert.deepEqual([leaving(since), leaving(about)], [1, 1], 'the page was left once, by the second link');
    assert.deepEqual(site.all((e) => e.type === 'opened' || (e.type === 'hello' && e.top && e.path !== '/about'), since), []);
    assert.equal(shell.windows().length, 1);
  });
});
