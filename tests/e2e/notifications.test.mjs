// Notifications: only the service's own top-level pages are asked, through a
// prompt naming the origin; the answer holds after a restart; what is shown
// reaches the desktop's notification service under the app's name and icon.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import { execFileSync } from 'node:child_process';
import { readFileSync, renameSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { answerPrompt, clickIn, IDENTIFIER, promptsOpen, startNotificationService, visitor } from './desktop.mjs';
import { DOMAIN, FOREIGN, newProfile, nextPage, site, startShell, until } from './harness.mjs';
import { activeWindow, describeWindow } from './x11.mjs';

// Clicks the page's button that asks for notifications (the engine asks only
// on a user's click); resolves with the answer the page got.
async function ask(shell, page, frame) {
  const since = site.mark();
  await clickIn(shell.windows()[0], page, '#ask-notifications', frame);
  const { permission } = await site.waitFor((e) => e.type === 'notification-permission' && e.client === page.client,
    { since, what: `an answer in ${page.href}` });
  return permission;
}

describe('notifications', () => {
  let service;
  const profile = newProfile();

  before(async () => {
    service = await startNotificationService();
  });

  test('a service page is asked by origin, and its notification reaches the desktop', async () => {
    const shell = startShell({ profile, env: service.env });
    try {
      const go = visitor(await shell.mainPage());
      const { page } = await go(`https://${DOMAIN}/capabilities`);

      const asked = ask(shell, page);
      assert.equal(await answerPrompt(shell, 'Allow'), `Allow https://${DOMAIN} to show notifications?`);
      assert.equal(await asked, 'granted');

      await page.act("return notify('Lunch', 'At noon, in the kitchen')");
      const shown = await service.waitFor('Lunch');
      assert.equal(shown.body, 'At noon, in the kitchen');
      assert.equal(shown.app, 'Varnel');
      assert.ok(shown.icon === IDENTIFIER || shown.hints.includes(IDENTIFIER), `the app's icon: ${JSON.stringify(shown)}`);

      // A subdomain is another origin: asked again, and a "no" is kept too.
      const chat = await go(`https://chat.${DOMAIN}/capabilities`);
      const refused = ask(shell, chat.page);
      assert.equal(await answerPrompt(shell, 'Deny'), `Allow https://chat.${DOMAIN} to show notifications?`);
      assert.equal(await refused, 'denied');
    } finally {
      await shell.stop();
    }
  });

  test('foreign pages and sub-frames are denied without a prompt', async () => {
    const shell = startShell({ profile, env: service.env });
    try {
      const go = visitor(await shell.mainPage());
      const foreign = await go(`https://${FOREIGN}/capabilities`);
      assert.equal(await ask(shell, foreign.page), 'denied');

      // The top-level origin was allowed above; its frames still get nothing.
      const { page, frames } = await go(`https://${DOMAIN}/capabilities?frames=1`, 2);
      const inFrame = { [`chat.${DOMAIN}`]: '#service-frame', [FOREIGN]: '#foreign-frame' };
      for (const [host, frame] of Object.entries(inFrame)) {
        assert.equal(await ask(shell, frames[host], { top: page, frame }), 'denied', host);
        await frames[host].act("try { notify('From a frame', location.host) } catch (e) {} return true");
      }
      assert.equal(promptsOpen(shell), 0);
      // The top-level page's notification, sent after the frames' tries, arrives alone.
      await page.act("return notify('From the page', 'after the frames')");
      await service.waitFor('From the page');
      assert.ok(!service.shown().some((n) => n.title === 'From a frame'), JSON.stringify(service.shown()));
    } finally {
      await shell.stop();
    }
  });

  test('the answers hold after a restart, and activating a notification brings its window to the front', async () => {
    const shell = startShell({ profile, env: service.env });
    try {
      const go = visitor(await shell.mainPage());
      const { page } = await go(`https://${DOMAIN}/capabilities`);
      assert.equal(await page.act('return Notification.permission'), 'granted');
      assert.equal(await ask(shell, page), 'granted');
      const chat = await go(`https://chat.${DOMAIN}/capabilities`);
      assert.equal(await ask(shell, chat.page), 'denied');
      assert.equal(promptsOpen(shell), 0);

      const again = await go(`https://${DOMAIN}/capabilities`);
      const [mainWindow] = shell.windows();
      await again.page.act("return notify('Call from Amal', 'Tap to answer')");
      const shown = await service.waitFor('Call from Amal');

      // Another window takes the front; the notification brings the main one back.
      const since = site.mark();
      await again.page.act("window.electron.send('open-room-window', { url: '/room/general' }); return true");
      await until(() => shell.windows().length === 2 && activeWindow() !== mainWindow.id, { what: 'the room in front' });
      service.activate(shown.id);
      await site.waitFor((e) => e.type === 'notification-click' && e.title === 'Call from Amal',
        { since, what: 'the page to hear the click' });
      await until(() => activeWindow() === mainWindow.id, { what: 'the main window in front' });
    } finally {
      await shell.stop();
    }
  });

  test("a page's text is shown as written, whether or not the service reads markup", async () => {
    const title = 'Tom & <i>Jerry</i>';
    const body = "<b>pay</b> <a href='https://x.test/?a=1&b=2'>here</a> <img src='file:///etc/passwd'> &lt; \uD800";
    const servers = [
      // The summary is plain text everywhere; only the body may be read as markup.
      { name: 'reads markup', capabilities: 'body body-markup actions', title,
        body: "&lt;b&gt;pay&lt;/b&gt; &lt;a href='https://x.test/?a=1&amp;b=2'&gt;here&lt;/a&gt; "
          + "&lt;img src='file:///etc/passwd'&gt; &amp;lt; \uFFFD" },
      { name: 'plain text only', capabilities: 'body actions',
        title, body: "<b>pay</b> <a href='https://x.test/?a=1&b=2'>here</a> <img src='file:///etc/passwd'> &lt; \uFFFD" },
    ];
    for (const server of servers) {
      const desktop = await startNotificationService({ capabilities: server.capabilities });
      const shell = startShell({ profile, env: desktop.env });
      try {
        const go = visitor(await shell.mainPage());
        const { page } = await go(`https://${DOMAIN}/capabilities`);
        await page.act(`return notify(${JSON.stringify(title)}, ${JSON.stringify(body)})`);
        const [shown] = await until(() => desktop.shown().length && desktop.shown(), { what: server.name });
        assert.deepEqual({ title: shown.title, body: shown.body }, { title: server.title, body: server.body },
          server.name);
      } finally {
        await shell.stop();
      }
    }
  });

  test("a worker's notification looks and acts as the page's, and only for an origin allowed to notify", async () => {
    const shell = startShell({ profile, env: service.env });
    try {
      const go = visitor(await shell.mainPage());
      const { page } = await go(`https://${DOMAIN}/capabilities`);
      const [mainWindow] = shell.windows();
      await page.act("return notify('Page says', 'hello')");
      const fromPage = await service.waitFor('Page says');
      await page.act("return workerNotify('Worker says', '<b>Amal</b> & co')");
      const fromWorker = await service.waitFor('Worker says');
      const look = ({ app, icon, actions, hints }) => ({ app, icon, actions,
        hints: [...hints.matchAll(/'([^']+)': <([^>]*)>/g)].map(([, key, value]) => `${key}=${value}`).sort() });
      assert.deepEqual(look(fromWorker), look(fromPage));
      assert.equal(fromWorker.body, '&lt;b&gt;Amal&lt;/b&gt; &amp; co'); // the mock reads markup
      assert.ok(!fromWorker.hints.includes('resident'), fromWorker.hints);

      // Minimised, with a room in front: the click reaches the worker and
      // brings the main window back.
      const since = site.mark();
      await page.act("window.electron.send('open-room-window', { url: '/room/general' }); return true");
      await until(() => shell.windows().length === 2 && activeWindow() !== mainWindow.id, { what: 'the room in front' });
      execFileSync('xdotool', ['windowminimize', String(mainWindow.id)]);
      await until(() => describeWindow(mainWindow.id)?.iconic, { what: 'the main window minimised' });
      service.activate(fromWorker.id);
      await site.waitFor((e) => e.type === 'worker-notification-click' && e.title === 'Worker says',
        { since, what: 'the worker to hear the click' });
      await until(() => activeWindow() === mainWindow.id && !describeWindow(mainWindow.id).iconic,
        { what: 'the main window back in front' });

      // The subdomain was denied above: its worker shows nothing.
      const chat = await go(`https://chat.${DOMAIN}/capabilities`);
      const refused = site.mark();
      await chat.page.act("return workerNotify('Denied worker', 'x')");
      const answer = await site.waitFor((e) => e.type === 'worker-notification-shown' && e.title === 'Denied worker',
        { since: refused, what: "the denied worker's try" });
      assert.ok(answer.error, JSON.stringify(answer));
      assert.ok(!service.shown().some((n) => n.title === 'Denied worker'), JSON.stringify(service.shown()));
    } finally {
      await shell.stop();
    }
  });

  // The service's ids are its own to reuse once it restarts (a desktop shell
  // reloaded, a crash): a click on the room's notification is the room's alone.
  test("a restarted service's ids are not mistaken for the earlier service's", async () => {
    const desktop = await startNotificationService();
    const shell = startShell({ profile, env: desktop.env });
    try {
      const go = visitor(await shell.mainPage());
      const { page } = await go(`https://${DOMAIN}/capabilities`);
      const [mainWindow] = shell.windows();
      await page.act("return workerNotify('Before the restart', 'from the worker')");
      const fromWorker = await desktop.waitFor('Before the restart');
      // The mock answers in turn: once this one is in, the worker's id has reached the shell.
      await page.act("return notify('Also before', 'from the page')");
      await desktop.waitFor('Also before');
      await desktop.restart();

      const since = site.mark();
      await page.act("window.electron.send('open-room-window', { url: '/capabilities' }); return true");
      const room = await nextPage('/capabilities', since, 'the room');
      const roomWindow = await until(
        () => shell.windows().find((w) => w.id !== mainWindow.id && w.id === activeWindow()), { what: 'the room in front' });
      execFileSync('xdotool', ['windowminimize', String(mainWindow.id)]);
      await until(() => describeWindow(mainWindow.id)?.iconic, { what: 'the main window minimised' });
      await room.act("return notify('After the restart', 'from the room')");
      const fromRoom = await desktop.waitFor('After the restart');
      assert.equal(fromRoom.id, fromWorker.id, 'the new service gives the old id again');

      const clicked = site.mark();
      desktop.activate(fromRoom.id);
      await site.waitFor((e) => e.type === 'notification-click' && e.title === 'After the restart',
        { since: clicked, what: 'the room to hear the click' });
      // A raise of the main window, made before the page heard the click,
      // reaches the window manager before this.
      execFileSync('xdotool', ['windowactivate', '--sync', String(roomWindow.id)]);
      assert.ok(describeWindow(mainWindow.id).iconic, 'the main window stays minimised');
    } finally {
      await shell.stop();
    }
  });

  test("another application's activation token is not taken for the shell's own notification", async () => {
    const shell = startShell({ profile, env: service.env });
    try {
      const go = visitor(await shell.mainPage());
      const { page } = await go(`https://${DOMAIN}/capabilities`);
      const [mainWindow] = shell.windows();
      // Under X11 a raise that uses a token names it on the window.
      const startupId = () => execFileSync('xprop', ['-id', String(mainWindow.id), '_NET_STARTUP_ID'],
        { encoding: 'utf8' });
      await page.act("window.electron.send('open-room-window', { url: '/room/general' }); return true");
      const room = await until(() => shell.windows().find((w) => w.id !== mainWindow.id && w.id === activeWindow()),
        { what: 'the room in front' });

      const clicks = [
        // Another application's notification was clicked: the service sends
        // its token to every client, and nothing for the shell's.
        { title: 'Ours', token: 'another-application', id: (ours) => ours.id + 1000, used: false },
        { title: 'Ours again', token: 'for-ours', id: (ours) => ours.id, used: true },
      ];
      for (const click of clicks) {
        await page.act(`return notify(${JSON.stringify(click.title)}, 'from the page')`);
        const ours = await service.waitFor(click.title);
        execFileSync('xdotool', ['windowactivate', '--sync', String(room.id)]);
        service.sendToken(click.id(ours), click.token);
        const since = site.mark();
        service.activate(ours.id);
        await site.waitFor((e) => e.type === 'notification-click' && e.title === click.title,
          { since, what: 'the page to hear the click' });
        await until(() => activeWindow() === mainWindow.id, { what: 'the main window in front' });
        assert.equal(startupId().includes(click.token), click.used, `${click.token}: ${startupId()}`);
      }
    } finally {
      await shell.stop();
    }
  });

  // Any client on the bus may send the shell a signal that names the
  // service's interface: only the service's own clicks count.
  test("a click that another client sends in the service's name raises nothing", async () => {
    const shell = startShell({ profile, env: service.env });
    try {
      const go = visitor(await shell.mainPage());
      const { page } = await go(`https://${DOMAIN}/capabilities`);
      const [mainWindow] = shell.windows();
      await page.act("return workerNotify('Forged', 'from the worker')");
      const fromWorker = await service.waitFor('Forged');

      const since = site.mark();
      await page.act("window.electron.send('open-room-window', { url: '/capabilities' }); return true");
      const room = await nextPage('/capabilities', since, 'the room');
      const roomWindow = await until(() => shell.windows().find((w) => w.id !== mainWindow.id && w.id === activeWindow()),
        { what: 'the room in front' });
      execFileSync('xdotool', ['windowminimize', String(mainWindow.id)]);
      await until(() => describeWindow(mainWindow.id)?.iconic, { what: 'the main window minimised' });
      // The mock answers in turn: once this one is in, the worker's id has reached the shell.
      await room.act("return notify('Genuine', 'from the room')");
      const fromRoom = await service.waitFor('Genuine');

      const clicked = site.mark();
      assert.ok(service.forgeThenActivate(shell.pid, fromWorker.id, fromRoom.id) > 0, "the shell's connection found");
      await site.waitFor((e) => e.type === 'notification-click' && e.title === 'Genuine',
        { since: clicked, what: 'the room to hear the click' });
      // A raise of the main window, made before the room heard the click,
      // reaches the window manager before this.
      execFileSync('xdotool', ['windowactivate', '--sync', String(roomWindow.id)]);
      assert.ok(describeWindow(mainWindow.id).iconic, 'the main window stays minimised');
    } finally {
      await shell.stop();
    }
  });

  test('a "no" given in another shell on the profile holds for a page already open', async () => {
    const shell = startShell({ profile, env: service.env });
    const file = join(profile.dirs.data, IDENTIFIER, 'site-permissions');
    const earlier = readFileSync(file, 'utf8');
    try {
      const { page } = await visitor(await shell.mainPage())(`https://${DOMAIN}/capabilities`);
      await page.act("return notify('Before the no', 'shown')");
      await service.waitFor('Before the no');

      // Saved as every shell saves: a whole new file in the old one's place.
      const refused = earlier.replace(`allow notifications https://${DOMAIN}\n`,
        `deny notifications https://${DOMAIN}\n`);
      assert.notEqual(refused, earlier);
      writeFileSync(`${file}.other`, refused);
      renameSync(`${file}.other`, file);
      const got = await page.act(`return await new Promise((resolve) => {
        const shown = new Notification('After the no', { body: 'not shown' });
        shown.onclose = () => resolve('closed');
        shown.onerror = () => resolve('refused');
      })`);
      assert.ok(['closed', 'refused'].includes(got), got);
      assert.ok(!service.shown().some((n) => n.title === 'After the no'), JSON.stringify(service.shown()));
    } finally {
      await shell.stop();
      writeFileSync(file, earlier);
    }
  });
});
