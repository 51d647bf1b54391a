// The window tests under Wayland, in headless sway on the software drawing
// path: real pointer and keys, the compositor's own view of each window, and
// its pixels where painting is the point. What Wayland cannot show (window
// class, frame hints, placement) stays with the X11 tests.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import { nextPage, newWindow, site, startShell, until, untilRead } from '../harness.mjs';
import { IDENTIFIER } from '../desktop.mjs';
import { focusedWindow, keys, output, pointer, setScale, titleBarPainted } from '../wayland.mjs';

async function watchWidth(page) {
  await page.act(`window.__resized = new Promise((resolve) => {
    addEventListener('resize', () => resolve(innerWidth), { once: true });
  });`);
  return () => page.act('return await window.__resized');
}

// The middle of `selector` in `page`, on the layout.
async function pointAt(page, window, selector) {
  const box = await page.act(`const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`);
  return { x: window.x + box.x, y: window.y + box.y };
}

async function click(page, window, selector) {
  const { x, y } = await pointAt(page, window, selector);
  await pointer.moveTo(x, y);
  await pointer.click();
}

// Presses at `from`, moves by (dx, dy) and lets go once `settled` holds,
// moving on until then: the compositor takes the pointer only once the move
// or resize has begun.
async function drag(from, dx, dy, settled, what) {
  await pointer.moveTo(from.x, from.y);
  await pointer.down();
  let wiggle = 0;
  try {
    return await until(() => {
      const found = settled();
      if (!found) {
        wiggle ^= 1;
        pointer.moveTo(from.x + dx, from.y + dy + wiggle).catch(() => {});
      }
      return found;
    }, { what });
  } finally {
    // A button left down would hold the compositor's move grab into every later test.
    await pointer.moveTo(from.x + dx, from.y + dy);
    await pointer.up();
  }
}

describe('under Wayland (sway, software drawing)', () => {
  let shell;
  let main;
  let room;
  const current = () => shell.windows()[0];

  before(async () => {
    shell = startShell();
    main = await shell.mainPage();
    await until(() => current()?.viewable, { what: 'the main window' });
    await site.waitFor((e) => e.type === 'load' && e.client === main.client, { since: shell.since, what: 'the main page to load' });
  });

  test('the main window is 1280 x 850 and its title bar painted', async () => {
    const window = current();
    assert.deepEqual([window.width, window.height], [1280, 850]);
    assert.equal(window.appId, IDENTIFIER);
    await until(() => titleBarPainted(current()) > 0.8, { what: 'the title bar to be painted' });
  });

  test('a press and move on the title bar moves the window', async () => {
    const window = current();
    const since = site.mark();
    const from = { x: window.x + 400, y: window.y + 18 };
    const pressed = site.waitFor((e) => e.type === 'mousedown' && e.titlebar, { since, what: 'the press on the title bar' });
    const end = await drag(from, -150, -90, () => {
      const w = current();
      return w.x === window.x - 150 && w.y === window.y - 90 && w;
    }, 'the window to end 150, 90 up and left');
    await pressed;
    assert.deepEqual([end.width, end.height], [1280, 850]);
  });

  test('its corner resizes it, and not below 850 x 600', async () => {
    let window = current();
    const corner = () => ({ x: window.x + window.width - 2, y: window.y + window.height - 2 });
    window = await drag(corner(), 100, 50, () => {
      const w = current();
      return w.width === 1380 && w.height === 900 && w;
    }, 'a resize to 1380 x 900');
    const changed = await watchWidth(main);
    window = await drag(corner(), -900, -700, () => {
      const w = current();
      return w.width === 850 && w.height === 600 && w;
    }, 'a resize that stops at 850 x 600');
    assert.deepEqual([window.width, window.height], [850, 600]);
    assert.ok([1380, 850].includes(await changed()), 'the page saw the new width');
  });

  test('zoom keys zoom the page', async () => {
    await click(main, current(), '.titlebar .drag-area');
    await until(() => focusedWindow()?.id === current().id, { what: 'the main window to have the focus' });
    let width = await main.act('return innerWidth');
    const base = width;
    for (const [combo, expected] of [['ctrl+plus', (w) => w < width], ['ctrl+0', (w) => w === base],
      ['ctrl+minus', (w) => w > base], ['ctrl+0', (w) => w === base]]) {
      const changed = await watchWidth(main);
      keys(combo);
      const next = await changed();
      assert.ok(expected(next), `${combo} took the width from ${width} to ${next}`);
      width = next;
    }
  });

  test('a room opens from a click, in a window like the main one', async () => {
    const known = shell.windows().map((w) => w.id);
    const since = site.mark();
    await click(main, current(), '#open-general');
    const page = await nextPage('/room/general', since);
    const window = await newWindow(shell, known, 'the room window');
    room = { page, window };
    assert.deepEqual([window.width, window.height], [1280, 850]);
    await until(() => focusedWindow()?.id === window.id, { what: 'the new room to have the focus' });
  });

  // The click in the main window is the user's action that the activation
  // token must come from. GTK 4.8's own token names the room, which has no
  // keyboard focus, and sway refuses it: the shell asks for one naming the
  // main window.
  test('asked for again from the main window, the room takes the focus', async () => {
    await click(main, current(), '.titlebar .drag-area');
    await until(() => focusedWindow()?.id === current().id, { what: 'the main window to have the focus' });
    const since = site.mark();
    await click(main, current(), '#open-general');
    await until(() => focusedWindow()?.id === room.window.id,
      { what: () => `the room to take the focus (the shell said: ${shell.stderr().slice(-400)})` });
    assert.equal(shell.windows().length, 2, 'no window was added');
    assert.deepEqual(site.all((e) => e.type === 'hello', since), [], 'no page was loaded');
  });

  test('asked for again by a key in the main window, the room takes the focus', async () => {
    await click(main, current(), '.titlebar .drag-area');
    await until(() => focusedWindow()?.id === current().id, { what: 'the main window to have the focus' });
    await main.act("document.getElementById('open-general').focus()");
    keys('Return');
    await until(() => focusedWindow()?.id === room.window.id,
      { what: () => `the room to take the focus (the shell said: ${shell.stderr().slice(-400)})` });
    assert.equal(shell.windows().length, 2, 'no window was added');
  });

  test('text copied in one window pastes in another', async () => {
    const text = `copied ${Math.random().toString(36).slice(2)}`;
    // The main window, smaller now, covers the room but for its bottom.
    await click(main, current(), '.titlebar .drag-area');
    await until(() => focusedWindow()?.id === current().id, { what: 'the main window to have the focus' });
    await main.act(`const d = document.getElementById('name'); d.value = ${JSON.stringify(text)}; d.focus(); d.select();`);
    keys('ctrl+c');
    await click(room.page, room.window, '#draft');
    await until(() => focusedWindow()?.id === room.window.id, { what: 'the room to have the focus' });
    keys('ctrl+v');
    await untilRead(() => room.page.act("return document.getElementById('draft').value"), (v) => v === text,
      `the room's field to read "${text}"`);
  });

  test('a live change of the output scale repaints the whole window', async () => {
    for (const scale of [2, 1]) {
      setScale(scale);
      await until(() => output().scale === scale, { what: `the output at scale ${scale}` });
      await untilRead(() => main.act('return devicePixelRatio'), (r) => r === scale,
        `the page at a device pixel ratio of ${scale}`);
      await until(() => titleBarPainted(current()) > 0.8, { what: `the title bar to be painted at scale ${scale}` });
    }
  });

  test('close ends the shell with status 0, and nothing critical was logged', async () => {
    await room.page.act("window.electron.send('win-action', 'close')");
    await until(() => shell.windows().length === 1, { what: 'the room to close' });
    await click(main, current(), '#win-close');
    assert.deepEqual(await shell.exited, { code: 0, signal: null });
    assert.doesNotMatch(shell.stderr(), /CRITICAL|GDK_IS_SEAT/);
  });
});
