// The window commands that sway leaves undone, under headless mutter: a
// maximised window fills the monitor and comes back, a minimised one hides
// its page. Mutter shows its clients no other windows, so each window is
// followed through its own page; keys are a user's, through mutter's remote
// desktop.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { nextPage, site, startShell, untilRead } from '../harness.mjs';
import { keyboard } from '../mutter.mjs';

const invoke = (page, command) => page.act(`return window.__VARNEL_IPC__.invoke('${command}', {})`);
const size = (page) => page.act('return { width: innerWidth, height: innerHeight, screen: [screen.width, screen.height] }');
const visibility = (page) => page.act('return document.visibilityState');
const focused = (page) => page.act('return document.hasFocus()');

// Presses Return on `selector` in `page`, as a user would once it has the focus.
async function pressOn(page, selector) {
  await untilRead(() => focused(page), (f) => f === true, `${page.path} to have the focus`);
  await page.act(`document.querySelector(${JSON.stringify(selector)}).focus()`);
  await keyboard.press('Return');
}

describe('under mutter (headless)', () => {
  let shell;
  let main;
  let room;

  before(async () => {
    await keyboard.plugIn();
    shell = startShell();
    main = await shell.mainPage();
    await site.waitFor((e) => e.type === 'load' && e.client === main.client, { since: shell.since, what: 'the main page to load' });
  });

  after(() => keyboard.close());

  test('maximised, the window fills the monitor, and comes back to its size', async () => {
    const fills = (s) => s && s.width === s.screen[0] && s.height === s.screen[1];
    const restored = (s) => s && s.width === 1280 && s.height === 850;
    await untilRead(() => size(main), restored, 'the main window at 1280 x 850');
    for (const [on, off] of [['window.maximize', 'window.unmaximize'],
      ['window.toggle_maximized', 'window.toggle_maximized']]) {
      await invoke(main, on);
      const { value } = await untilRead(() => size(main), fills, `${on} to fill the monitor`);
      assert.deepEqual(value.screen, [1920, 1080]);
      await invoke(main, off);
      await untilRead(() => size(main), restored, `${off} to bring back 1280 x 850`);
    }
  });

  test('minimised, its page is hidden; brought back by Alt+Tab, shown again with the focus', async () => {
    await invoke(main, 'window.minimize');
    await untilRead(() => visibility(main), (v) => v === 'hidden', 'the main page to be hidden');
    await keyboard.press('Alt_L+Tab');
    await untilRead(() => visibility(main), (v) => v === 'visible', 'the main page to be visible');
    await untilRead(() => focused(main), (f) => f === true, 'the main window to have the focus');
  });

  test('a room opens from a key in the main window, with the focus', async () => {
    const since = site.mark();
    await pressOn(main, '#open-general');
    room = await nextPage('/room/general', since);
    await untilRead(() => focused(room), (f) => f === true, 'the room to have the focus');
  });

  // The key in the main window is the user's action that the activation
  // token must come from.
  test('asked for again from the main window, the minimised room comes back with the focus', async () => {
    await invoke(room, 'window.minimize');
    await untilRead(() => visibility(room), (v) => v === 'hidden', 'the room\'s page to be hidden');
    const since = site.mark();
    await pressOn(main, '#open-general');
    await untilRead(() => visibility(room), (v) => v === 'visible', 'the room\'s page to be visible');
    await untilRead(() => focused(room), (f) => f === true, 'the room to have the focus');
    assert.deepEqual(site.all((e) => e.type === 'hello', since), [], 'no page was loaded');
  });

  test('close ends the shell with status 0, and nothing critical was logged', async () => {
    await invoke(room, 'window.close');
    await main.fire("window.__VARNEL_IPC__.invoke('window.close', {})");
    assert.deepEqual(await shell.exited, { code: 0, signal: null });
    assert.doesNotMatch(shell.stderr(), /CRITICAL/);
  });
});
