// A window that closes while something it started is still pending: a
// permission prompt, a notification on the desktop, a download under way.
// What comes after (the prompt going with its window, the notification's
// activation, the download's end, the shell's own exit) must find nothing
// freed under it. And what the shell keeps of a notification ends with it.
// The AddressSanitizer build runs this file against its shell.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { before, describe, test } from 'node:test';
import { clickIn, IDENTIFIER, promptsOpen, startNotificationService, visitor, withDownloadFolder } from './desktop.mjs';
import { DOMAIN, newProfile, newWindow, nextPage, site, startShell, until } from './harness.mjs';

const MEMORY_ERROR = /AddressSanitizer|heap-use-after-free|SEGV/;
const KEPT = Number(readFileSync(new URL('../../platform/host/notifications/gtk/notifications.hpp', import.meta.url), 'utf8')
  .match(/PAGE_NOTIFICATIONS_KEPT = (\d+)/)[1]);

// A profile whose service site may notify.
function notifyingProfile() {
  const profile = newProfile();
  const data = join(profile.dirs.data, IDENTIFIER);
  mkdirSync(data, { recursive: true });
  writeFileSync(join(data, 'site-permissions'), `allow notifications https://${DOMAIN}\n`);
  return profile;
}

// A room window on the capabilities page of `host`, with its window on screen.
async function openRoom(shell, main, room, host = DOMAIN) {
  const known = shell.windows().map((w) => w.id);
  const since = site.mark();
  await main.act(`window.electron.send('open-room-window', { url: '/room/${room}' }); return true`);
  const hello = await nextPage(`/room/${room}`, since);
  const go = visitor({ ...hello, fire: (code) => site.fire(hello.client, code) });
  const { page } = await go(`https://${host}/capabilities`);
  const window = await newWindow(shell, known, `the ${room} window`).catch((err) => {
    throw new Error(`${err.message}: ${JSON.stringify(shell.windows())} ${shell.stderr()}`);
  });
  return { page, window };
}

async function closeRoom(shell, page) {
  await page.fire("window.__VARNEL_IPC__.invoke('window.close')");
  await until(() => shell.windows().filter((w) => w.viewable).length === 1, { what: 'the room to close' });
}

describe('a window closing while its work is pending', () => {
  let service;
  before(async () => {
    service = await startNotificationService();
  });

  test('a prompt and a notification outlive their windows; the shell then ends cleanly', async () => {
    // The site may notify, but the subdomain the prompt is for may not yet.
    const profile = notifyingProfile();
    const shell = startShell({ profile, env: service.env });
    const main = await shell.mainPage();

    // The prompt goes with its window, unanswered.
    const asking = await openRoom(shell, main, 'prompt', `chat.${DOMAIN}`);
    await clickIn(asking.window, asking.page, '#ask-notifications');
    await until(() => promptsOpen(shell) === 1, { what: 'the prompt' });
    await closeRoom(shell, asking.page);
    await until(() => promptsOpen(shell) === 0, { what: 'the prompt to go with its window' });

    // A notification shown by a window that is gone is activated.
    const notifying = await openRoom(shell, main, 'notify');
    await notifying.page.act("return notify('Left behind', 'by a closed window')");
    const shown = await service.waitFor('Left behind');
    await closeRoom(shell, notifying.page);
    service.activate(shown.id);

    // The shell still answers, and its last window closing ends it with success.
    assert.equal(await main.act('return document.title'), 'Orvane');
    await main.fire("window.__VARNEL_IPC__.invoke('window.close')");
    const status = await shell.exited;
    assert.doesNotMatch(shell.stderr(), MEMORY_ERROR);
    assert.deepEqual(status, { code: 0, signal: null }, shell.stderr());
  });

  // Nothing tells the shell when the desktop lets a notification go: kept
  // until the page closed it, each would stay for the whole run, in the
  // shell, the engine and the page.
  test('a notification ends with its click, and beyond the number kept the oldest ends', async () => {
    const shell = startShell({ profile: notifyingProfile(), env: service.env });
    const { page } = await visitor(await shell.mainPage())(`https://${DOMAIN}/capabilities`);
    const ended = (title, since) => site.waitFor((e) => e.type === 'notification-close' && e.title === title,
      { since, what: `the notification "${title}" to end` });

    const since = site.mark();
    await page.act("return notify('Clicked', 'and done')");
    service.activate((await service.waitFor('Clicked')).id);
    await site.waitFor((e) => e.type === 'notification-click' && e.title === 'Clicked', { since, what: 'the click' });
    await ended('Clicked', since);

    const many = site.mark();
    for (let i = 0; i <= KEPT; i += 1) await page.act(`return notify('Kept ${i}', 'one of many')`);
    await service.waitFor(`Kept ${KEPT}`);
    await ended('Kept 0', many);
    // The others stay shown.
    assert.deepEqual(site.all((e) => e.type === 'notification-close', many).map((e) => e.title), ['Kept 0']);

    assert.equal(shell.status(), null, shell.stderr());
    await shell.stop();
    assert.doesNotMatch(shell.stderr(), MEMORY_ERROR);
  });

  test('a download outlives its window and the shell', async () => {
    const profile = newProfile();
    const folder = withDownloadFolder(profile);
    const shell = startShell({ profile, env: service.env });
    const main = await shell.mainPage();
    const { page } = await openRoom(shell, main, 'download');
    const since = site.mark();
    await page.act("return downloadHere('/download/held.bin?hold=lifetimes')");
    await site.waitFor((e) => e.type === 'download-held' && e.token === 'lifetimes', { since, what: 'half the file' });
    await until(() => readdirSync(folder).some((n) => n.startsWith('held.bin.')), { what: 'the partial file' });
    await closeRoom(shell, page);
    await site.abort('lifetimes');

    assert.equal(await main.act('return document.title'), 'Orvane');
    assert.equal(shell.status(), null, shell.stderr());
    await shell.stop();
    assert.doesNotMatch(shell.stderr(), MEMORY_ERROR);
  });
});
