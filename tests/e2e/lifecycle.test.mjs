// The process's life: which window closing ends it, independent starts, a
// profile that keeps a login, and the environment its web processes and the
// programs it hands links to get.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  BROWSER_ARGUMENTS, FOREIGN, descendants, environment, newProfile, newWindow, nextPage, site, startShell, until,
} from './harness.mjs';

async function openRoom(shell, main, room) {
  const known = shell.windows().map((w) => w.id);
  const since = site.mark();
  await main.act(`document.getElementById('open-${room}').click()`);
  const page = await nextPage(`/room/${room}`, since);
  await newWindow(shell, known, `the window of room ${room}`);
  return page;
}

describe('the process', () => {
  test('closing the main window while a room is open keeps it running; closing the room ends it with 0', async () => {
    const shell = startShell();
    const main = await shell.mainPage();
    const room = await openRoom(shell, main, 'general');
    await main.fire("window.electron.send('win-action', 'close')");
    await until(() => shell.windows().length === 1, { what: 'the main window to close' });
    assert.equal(shell.status(), null, 'still running');
    assert.equal(await room.act("return location.pathname"), '/room/general', 'the room still answers');
    await room.fire("window.electron.send('win-action', 'close')");
    assert.deepEqual(await shell.exited, { code: 0, signal: null });
  });

  test('a second start runs a second, independent shell', async () => {
    const profile = newProfile();
    const first = startShell({ profile });
    await first.mainPage();
    const second = startShell({ profile });
    const secondMain = await second.mainPage();
    await until(() => second.windows().length === 1, { what: "the second shell's window" });
    assert.equal(first.windows().length, 1);
    await secondMain.fire("window.electron.send('win-action', 'close')");
    assert.deepEqual(await second.exited, { code: 0, signal: null });
    assert.equal(first.status(), null, 'the first shell runs on');
    assert.equal(first.windows().length, 1);
    await first.stop();
  });

  test('a login survives a restart, and room windows see it', async () => {
    const profile = newProfile();
    const userOf = (page) => site.waitFor((e) => e.type === 'user' && e.client === page.client,
      { what: `the user seen by ${page.path}` });

    const first = startShell({ profile });
    let main = await first.mainPage();
    assert.equal((await userOf(main)).stored, '');
    const since = site.mark();
    await main.act("document.getElementById('name').value = 'Layla'; " +
      "document.querySelector('#signin button').click()");
    await site.waitFor((e) => e.type === 'user' && e.client === main.client && e.stored === 'Layla',
      { since, what: 'the sign-in' });
    let room = await openRoom(first, main, 'design');
    const inFirstRoom = await userOf(room);
    assert.deepEqual([inFirstRoom.stored, inFirstRoom.cookie, inFirstRoom.server], ['Layla', 'Layla', 'Layla']);
    await room.fire("window.electron.send('win-action', 'close')");
    await until(() => first.windows().length === 1, { what: 'the room to close' });
    await main.fire("window.electron.send('win-action', 'close')");
    assert.deepEqual(await first.exited, { code: 0, signal: null });

    const second = startShell({ profile });
    main = await second.mainPage();
    const seen = await userOf(main);
    assert.deepEqual([seen.stored, seen.cookie, seen.server], ['Layla', 'Layla', 'Layla']);
    room = await openRoom(second, main, 'support');
    const inRoom = await userOf(room);
    assert.deepEqual([inRoom.stored, inRoom.cookie, inRoom.server], ['Layla', 'Layla', 'Layla']);
    await second.stop();
  });

  test("the web processes get exactly the shell's browser arguments, whatever was inherited", async () => {
    const shell = startShell({ env: { WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS: '--inherited --other' } });
    await shell.mainPage();
    const webProcesses = descendants(shell.pid).filter((p) => p.comm.startsWith('WebKitWebProces'));
    assert.ok(webProcesses.length > 0, `web processes among ${JSON.stringify(descendants(shell.pid))}`);
    for (const { pid } of webProcesses) {
      assert.equal(environment(pid).WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS, BROWSER_ARGUMENTS);
    }
    await shell.stop();
  });

  // The shell's own value is for its engine: the user's browser, started for
  // a link, reads the variable too.
  for (const [given, user] of [['the value the user had', '--user --flags'], ['the variable unset', undefined]]) {
    test(`a link's handler gets the browser arguments as the user had them: ${given}`, async () => {
      const env = user === undefined ? {} : { WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS: user };
      const shell = startShell({ env });
      const main = await shell.mainPage();
      const since = site.mark();
      const url = `https://${FOREIGN}/handler-environment`;
      await main.act(`window.open(${JSON.stringify(url)})`);
      const handler = await site.waitFor((e) => e.type === 'opened' && e.argv.includes(url),
        { since, what: 'the default handler' });
      assert.equal(handler.env.WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS, user);
      await shell.stop();
    });
  }
});
