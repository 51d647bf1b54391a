// A page that stops answering holds the web process that every window shares.
// The bridge's own work on a click holds whatever the markup says; a page that
// loops all the same is ended, and each window it held shows the
// page-stopped page, whose Reload brings the page back.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { clickElement, newWindow, nextPage, site, startShell, until } from './harness.mjs';
import { activateWindow, activeWindow } from './x11.mjs';

// The shell with a room open and its main window on the page that stops answering.
async function shellOnStuckPage() {
  const shell = startShell();
  let main = await shell.mainPage();
  const [mainWindow] = await until(() => shell.windows().length === 1 && shell.windows(), { what: 'the main window' });
  let since = site.mark();
  await main.act("window.open('/room/general')");
  const room = await nextPage('/room/general', since);
  const roomWindow = await newWindow(shell, [mainWindow.id], 'the room');
  since = site.mark();
  await main.fire("location.href = '/stuck'");
  main = await nextPage('/stuck', since);
  await site.waitFor((e) => e.type === 'load' && e.client === main.client, { since, what: 'the stuck page loaded' });
  // The room opened over the main window, at the same place.
  activateWindow(mainWindow.id);
  await until(() => activeWindow() === mainWindow.id, { what: 'the main window on top' });
  return { shell, main, mainWindow, room, roomWindow };
}

// The host's own pages are dark where every page of the site is light. The
// engine reports no paint to the outside, so the screen tells.
function showsLocalPage(window) {
  const file = join(process.env.SANDBOX_DIR, `window-${window.id}.png`);
  execFileSync('import', ['-window', String(window.id), file]);
  return execFileSync('convert', [file, '-format', '%[pixel:p{6,120}]', 'info:'], { encoding: 'utf8' }).trim()
    === 'srgb(2,6,23)';
}

function pressReturn(window) {
  execFileSync('xdotool', ['windowactivate', '--sync', String(window.id)]);
  execFileSync('xdotool', ['key', '--clearmodifiers', 'Return']);
}

describe('a page that stops answering', () => {
  test('a click inside a form with a control named parentNode reaches the page, and every window goes on', async () => {
    const { main, mainWindow, room } = await shellOnStuckPage();
    const since = site.mark();
    await clickElement(main, mainWindow, '#in-form');
    const click = await site.waitFor((e) => e.type === 'click' && e.client === main.client,
      { since, what: "the page's own click listener" });
    assert.equal(click.link, null);
    assert.equal(await room.act('return document.title'), 'General - Orvane');
    assert.equal(await main.act("return document.getElementById('in-form').textContent"), 'Some text inside the form');
  });

  test('a page that loops is ended; every window it held shows the page-stopped page and reloads', async () => {
    const { shell, main, mainWindow, roomWindow } = await shellOnStuckPage();
    const since = site.mark();
    await clickElement(main, mainWindow, '#loop');
    const stopped = (label) => new RegExp(
      `^web process ended in window ${label}: it stopped answering; showing the page-stopped page$`, 'm');
    await until(() => stopped('main').test(shell.stderr()) && stopped('room-general').test(shell.stderr()),
      { timeout: 90000, what: () => `both windows to show the page-stopped page (stderr: ${shell.stderr()})` });
    assert.match(shell.stderr(), /^web process stopped answering in window (main|room-general): ending it$/m);
    assert.equal(site.all((e) => e.type === 'hello', since).length, 0, 'no page was loaded again by itself');

    // Reload has the focus on each.
    await until(() => showsLocalPage(mainWindow), { timeout: 60000, what: 'the page-stopped page in the main window' });
    pressReturn(mainWindow);
    const stuck = await nextPage('/stuck', since, 'the stuck page after Reload');
    await until(() => showsLocalPage(roomWindow), { timeout: 60000, what: 'the page-stopped page in the room' });
    pressReturn(roomWindow);
    const room = await nextPage('/room/general', since, 'the room after Reload');
    assert.equal(await room.act('return document.title'), 'General - Orvane');
    assert.equal(await stuck.act('return document.title'), 'Stuck - Orvane');
    assert.equal(shell.windows().length, 2);
  });
});
