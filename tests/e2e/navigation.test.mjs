// A user's way out of the service's page: whatever element or frame a link
// sits in, a click, a key or a drop that would put another site's page in
// the window sends its address to the default handler (the open recorder)
// instead, once, and the window stays. The service's own ways to another site
// (its script, a server's redirect) still load there, and the user has a way
// back.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { before, describe, test } from 'node:test';
import { clickIn } from './desktop.mjs';
import {
  DOMAIN, FOREIGN, clickElement, nextPage, opened, openedAfter, pageOf, site, startShellOnScreen, until, untilRead,
} from './harness.mjs';
import { pointer, windowsOf } from './x11.mjs';

const PATHS = `https://${DOMAIN}/paths`;
const elsewhere = (via) => `https://${FOREIGN}/page?via=${via}`;

function keys(window, ...combos) {
  execFileSync('xdotool', ['windowactivate', '--sync', String(window.id)]);
  execFileSync('xdotool', ['key', '--clearmodifiers', ...combos]);
}

// The middle of what `locate` (a page expression) finds, on the screen.
async function spot(page, window, locate) {
  const box = await page.act(`const r = (${locate}).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`);
  return { x: Math.round(window.x + box.x), y: Math.round(window.y + box.y) };
}

// Drags `what` ('link' or 'file', and its address or path) from another
// program's window to `to` with the real pointer, and lets go once the view
// under the pointer would take it.
async function dragFromElsewhere(kind, what, to) {
  const tool = spawn('/usr/bin/python3', [new URL('./drag_source.py', import.meta.url).pathname, kind, what],
    { env: { ...process.env, GTK_A11Y: 'none' }, stdio: ['ignore', 'pipe', 'inherit'] });
  let said = '';
  tool.stdout.setEncoding('utf8');
  tool.stdout.on('data', (text) => { said += text; });
  try {
    await until(() => said.includes('ready'), { what: 'the drag source' });
    const source = await until(() => windowsOf(tool.pid).find((w) => w.viewable), { what: 'its window' });
    // Apart from the shell's window, which sits at the screen's top left.
    execFileSync('xdotool', ['windowmove', '--sync', String(source.id), '1000', '600']);
    const from = await until(() => windowsOf(tool.pid).find((w) => w.x >= 1000), { what: 'the window moved' });
    const start = { x: from.x + 60, y: from.y + 40 };
    pointer.moveTo(start.x, start.y);
    pointer.down();
    for (let step = 1; step <= 20; step += 1) {
      pointer.moveTo(Math.round(start.x + (to.x - start.x) * step / 20),
        Math.round(start.y + (to.y - start.y) * step / 20));
    }
    await until(() => said.includes('accepted'), { what: 'the view to take the drag' });
    pointer.moveTo(to.x + 1, to.y);
    pointer.up();
    await until(() => /dropped|cancelled/.test(said), { what: 'the drop' });
    assert.match(said, /dropped/);
  } finally {
    tool.kill();
  }
}

describe('a user\'s way to another site', () => {
  let shell;
  let window;
  let page;
  let frame;

  before(async () => {
    ({ shell, window } = await startShellOnScreen());
  });

  // The paths page, loaded afresh by the page the window shows now (the last
  // top-level page to report itself, or to come back from the engine's cache:
  // its frames come back too), with its foreign frame.
  async function paths() {
    const shown = site.all((e) => (e.type === 'hello' || e.type === 'restored') && e.top, shell.since).at(-1);
    // Left while still loading, its frame could say hello after `since` and
    // pass for the new page's.
    await site.waitFor((e) => e.type === 'load' && e.client === shown.client, { since: shell.since, what: 'the page shown to load' });
    const since = site.mark();
    await pageOf(shown).fire(`location.assign(${JSON.stringify(PATHS)})`);
    page = await nextPage('/paths', since);
    frame = pageOf(await site.waitFor((e) => e.type === 'hello' && !e.top && e.path === '/top-link',
      { since, what: 'the foreign frame' }));
    for (const loaded of [page, frame]) {
      await site.waitFor((e) => e.type === 'load' && e.client === loaded.client, { since, what: 'the page to load' });
    }
  }

  // `act` hands `url` to the default handler once; the window stays where it was.
  async function handedOut(act, url) {
    await paths();
    const since = site.mark();
    await act();
    await site.waitFor((e) => e.type === 'opened' && e.argv.includes(url), { since, what: `${url} handed out` });
    assert.deepEqual(await openedAfter(page, since), [[url]], 'handed out once');
    assert.equal(await page.act('return location.href'), PATHS);
    assert.deepEqual(site.all((e) => e.type === 'hello' && e.top, since), [], 'no page loaded in the window');
  }

  const shadowLink = "document.getElementById('shadow-host').shadowRoot.getElementById('shadow-link')";
  const clicks = [
    ['a link inside inline SVG', '#svg-link', 'svg'],
    // An area has no box of its own: the click lands on its image.
    ['an area of an image map', 'img[usemap]', 'area'],
    ['a link around a form with a control named parentNode', '#named-form', 'form-link'],
    ['a button sending a form elsewhere', '#elsewhere-submit', 'form'],
  ];
  for (const [name, selector, via] of clicks) {
    test(`a click on ${name} goes out`, () => handedOut(() => clickElement(page, window, selector), elsewhere(via)));
  }

  test('a click on a link inside an open shadow root goes out', () =>
    handedOut(async () => {
      const at = await spot(page, window, shadowLink);
      pointer.moveTo(at.x, at.y);
      pointer.click();
    }, elsewhere('shadow')));

  test('the same link activated with the keyboard goes out', () =>
    handedOut(async () => {
      await page.act(`${shadowLink}.focus()`);
      keys(window, 'Return');
    }, elsewhere('shadow')));

  test('a click on a link of the foreign frame that targets the whole window goes out', () =>
    handedOut(() => clickIn(window, frame, '#top-link', { top: page, frame: '#top-frame' }), elsewhere('top')));

  test('a link dragged from another program and dropped on the page goes out', () =>
    handedOut(async () => dragFromElsewhere('link', elsewhere('drop'),
      await spot(page, window, "document.querySelector('h2')")), elsewhere('drop')));

  test('a dropped own link loads in the window', async () => {
    await paths();
    const since = site.mark();
    const heading = await spot(page, window, "document.querySelector('h2')");
    await dragFromElsewhere('link', `https://${DOMAIN}/about`, heading);
    await site.waitFor((e) => e.type === 'hello' && e.top && e.path === '/about', { since, what: 'the about page' });
    assert.deepEqual(opened(since), []);
  });

  test('a file dropped on the page is never shown in the window', async () => {
    await paths();
    const file = join(process.env.SANDBOX_DIR, 'dropped.html');
    writeFileSync(file, '<!doctype html><title>dropped</title><p>A local file</p>');
    const since = site.mark();
    const heading = await spot(page, window, "document.querySelector('h2')");
    await dragFromElsewhere('file', file, heading);
    // The engine asks about a view's navigations in turn: once the next
    // drop's has been answered, the file's was long before.
    await dragFromElsewhere('link', elsewhere('after-file'), heading);
    await site.waitFor((e) => e.type === 'opened' && e.argv.includes(elsewhere('after-file')),
      { since, what: 'the next drop' });
    assert.deepEqual(await openedAfter(page, since), [[elsewhere('after-file')]], 'the file was not handed out');
    assert.equal(await page.act('return location.href'), PATHS);
  });

  // A chat site's attachments: the page takes the drop itself.
  async function dropOnArea(bytes) {
    await paths();
    const file = join(shell.profile.dirs.home, 'notes.bin');
    writeFileSync(file, bytes);
    const since = site.mark();
    await dragFromElsewhere('file', file, await spot(page, window, "document.getElementById('drop-area')"));
    const dropped = await site.waitFor((e) => e.type === 'dropped' && e.client === page.client,
      { since, what: 'the page to take the drop' });
    assert.equal(await page.act('return location.href'), PATHS);
    assert.deepEqual(await openedAfter(page, since), [], 'nothing handed out');
    return dropped;
  }
  const ATTACHMENT = Buffer.from([...Buffer.from('attachment\r\n'), 0, 255, 128, 10, 13, 0xef, 0xbb, 0xbf]);

  test('a file dropped on the page\'s drop area reaches the page\'s own handler', async () => {
    const { types } = await dropOnArea(ATTACHMENT);
    assert.ok(types.includes('text/uri-list'), `the drop's types: ${types}`);
  });

  // WebKitGTK 2.50 and 2.54 give a page no file from another program's drop: its
  // dataTransfer.files stays empty, with or without the shell's routing.
  // This passes once the engine hands dropped files to pages again.
  test('a file dropped on the page\'s drop area reaches the page byte for byte',
    { todo: 'WebKitGTK 2.50 and 2.54 give pages no dropped files' }, async () => {
      const { files } = await dropOnArea(ATTACHMENT);
      const sha256 = createHash('sha256').update(ATTACHMENT).digest('hex');
      assert.deepEqual(files, [{ name: 'notes.bin', size: ATTACHMENT.length, sha256 }]);
    });

  // Sign-in through another site: the page's script, or the server, takes the
  // window there; Alt+Left and the mouse's back button bring it back.
  const ways = [
    ['the service\'s script', '#script-signin', 'script', () => keys(window, 'alt+Left')],
    ['a server\'s redirect', '#redirect-signin', 'redirect', () => pointer.click(8)],
  ];
  for (const [name, selector, via, back] of ways) {
    test(`${name} still takes the window to another site, and the user can go back`, async () => {
      await paths();
      const since = site.mark();
      await clickElement(page, window, selector);
      const there = await site.waitFor((e) => e.type === 'hello' && e.top && e.host === FOREIGN,
        { since, what: 'the other site\'s page' });
      assert.equal(there.href, elsewhere(via));
      await site.waitFor((e) => e.type === 'load' && e.client === there.client, { since, what: 'it to load' });
      assert.deepEqual(opened(since), []);
      const leaving = site.mark();
      const at = await spot(pageOf(there), window, 'document.body');
      pointer.moveTo(at.x, at.y);
      back();
      // Back from the engine's cache, or loaded again.
      const returned = await site.waitFor((e) => (e.type === 'restored' && e.client === page.client) ||
        (e.type === 'hello' && e.top && e.path === '/paths'), { since: leaving, what: 'the way back' });
      await untilRead(() => pageOf(returned.type === 'restored' ? page : returned).act('return location.href'),
        (href) => href === PATHS, 'the page shown');
    });
  }
});
