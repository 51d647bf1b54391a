// The site's own title bar and buttons stand in for the missing frame.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import { clickElement, site, startShell, until } from './harness.mjs';
import { activateWindow, pointer } from './x11.mjs';

describe("the site's window controls", () => {
  let shell;
  let main;
  let window;
  const current = () => shell.windows()[0];

  before(async () => {
    shell = startShell();
    main = await shell.mainPage();
    window = await until(() => current()?.viewable && current(), { what: 'the main window' });
  });

  test('minimise', async () => {
    await clickElement(main, window, '#win-min');
    await until(() => current().iconic && current().state.includes('_NET_WM_STATE_HIDDEN'),
      { what: 'the window to be minimised' });
    activateWindow(window.id);
    await until(() => current().viewable, { what: 'the window to come back' });
  });

  test('maximise, and again to restore', async () => {
    await clickElement(main, window, '#win-max');
    const maximised = await until(() => {
      const w = current();
      return w.state.includes('_NET_WM_STATE_MAXIMIZED_VERT') && w.state.includes('_NET_WM_STATE_MAXIMIZED_HORZ') &&
        w.width === 1920 && w.height === 1080 && w;
    }, { what: 'the window to fill the screen' });
    await clickElement(main, maximised, '#win-max');
    const restored = await until(() => {
      const w = current();
      return !w.state.includes('MAXIMIZED') && w.width === 1280 && w;
    }, { what: 'the window to be restored' });
    assert.deepEqual([restored.x, restored.y, restored.width, restored.height], [window.x, window.y, 1280, 850]);
  });

  test('a press and move on the title bar moves the window', async () => {
    const since = site.mark();
    const start = { x: window.x + 300, y: window.y + 18 };
    pointer.moveTo(start.x, start.y);
    pointer.down();
    await site.waitFor((e) => e.type === 'mousedown' && e.titlebar, { since, what: 'the press on the title bar' });
    // The window manager takes the pointer once the move has begun; until then
    // the pointer moves alone. Keep it moving until the window follows.
    let wiggle = 0;
    const moved = await until(() => {
      const w = current();
      if (w.x !== window.x || w.y !== window.y) return w;
      wiggle ^= 1;
      pointer.moveTo(start.x + 150, start.y + 90 + wiggle);
      return null;
    }, { what: 'the window to follow the pointer' });
    pointer.moveTo(start.x + 150, start.y + 90);
    pointer.up();
    const end = await until(() => {
      const w = current();
      return w.x === window.x + 150 && w.y === window.y + 90 && w;
    }, { what: `the window to end 150, 90 further (it is at ${moved.x}, ${moved.y})` });
    assert.deepEqual([end.width, end.height], [1280, 850]);
  });

  test('a move the page asks for once the drag is over leaves the pointer alone', async () => {
    // The drag above ended in the window manager, whose release the window
    // never saw; the page now asks for a move with no button held.
    const before = current();
    await main.act("await window.__VARNEL_IPC__.invoke('window.begin_move', {})");
    const target = { x: before.x + 640, y: before.y + 500 };
    pointer.moveTo(target.x - 80, target.y - 60);
    pointer.moveTo(target.x, target.y);
    // A window glued to the pointer would have followed it, and the window
    // manager would take this press to end the move: the page would not see it.
    const since = site.mark();
    pointer.down();
    pointer.up();
    await site.waitFor((e) => e.type === 'mousedown' && !e.titlebar,
      { since, what: 'the press to reach the page where the pointer is' });
    const after = current();
    assert.deepEqual([after.x, after.y], [before.x, before.y]);
  });

  test('a move the page asks for while only the middle button is down leaves the window where it is', async () => {
    const before = current();
    const start = { x: before.x + 300, y: before.y + 18 };
    pointer.moveTo(start.x, start.y);
    let since = site.mark();
    pointer.down(2);
    try {
      await site.waitFor((e) => e.type === 'mousedown' && e.button === 1, { since, what: 'the middle press' });
      await main.act("await window.__VARNEL_IPC__.invoke('window.begin_move', {})");
      pointer.moveTo(start.x + 150, start.y + 90);
      pointer.moveTo(start.x + 160, start.y + 100);
    } finally {
      pointer.up(2);
    }
    // A press that reaches the page comes after every motion the window
    // manager would have moved the window by.
    since = site.mark();
    pointer.down();
    pointer.up();
    await site.waitFor((e) => e.type === 'mousedown' && e.button === 0, { since, what: 'the next press' });
    const after = current();
    assert.deepEqual([after.x, after.y], [before.x, before.y]);
  });

  test('a burst of window commands settles on its last, and holds up no later call', async () => {
    const fullScreen = (w) => w.viewable && /MAXIMIZED_VERT/.test(w.state) && w.width === 1920 && w.height === 1080;
    const restored = (w) => w.viewable && !/MAXIMIZED/.test(w.state) && w.width === 1280 && w.height === 850;
    const burst = (commands, count) => main.act(`const ipc = window.__VARNEL_IPC__;
      const commands = ${JSON.stringify(commands)};
      const calls = [];
      for (let i = 0; i < ${count}; i++) calls.push(ipc.invoke(commands[i % commands.length], {}).catch(() => {}));
      await Promise.all(calls);`);
    // Ten thousand, ending in minimise then focus: the window is back as it was.
    await burst(['window.toggle_maximized', 'window.maximize', 'window.unmaximize', 'window.minimize', 'window.focus'],
      10000);
    await until(() => restored(current()), { what: 'the window to be back as it was' });
    // A thousand toggles and one more: maximised, counted from what was asked.
    await burst(['window.toggle_maximized'], 1001);
    await until(() => fullScreen(current()), { what: 'the window to end maximised' });
    // The next call is not held up behind what came before.
    await main.act("await window.__VARNEL_IPC__.invoke('window.unmaximize', {})");
    await until(() => restored(current()), { what: 'the window to be restored' });
  });

  test('close ends the shell with status 0', async () => {
    await clickElement(main, current(), '#win-close');
    assert.deepEqual(await shell.exited, { code: 0, signal: null });
  });
});
