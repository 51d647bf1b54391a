// The main window as the window manager sees it, and the main page as it
// finds itself at its first script.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { descendants, DESKTOP_QUERY, DOMAIN, environment, FOREIGN, MAIN_PATH, newProfile, site, startShellOnScreen, until } from './harness.mjs';
import { resizeWindow } from './x11.mjs';

const SCREEN = { width: 1920, height: 1080 };

describe('the main window', () => {
  let shell;
  let main;
  let window;

  before(async () => {
    // A desktop that prefers dark, in its settings and in GTK_THEME: the
    // shell's windows stay light all the same.
    const profile = newProfile();
    mkdirSync(join(profile.dirs.config, 'gtk-4.0'));
    writeFileSync(join(profile.dirs.config, 'gtk-4.0', 'settings.ini'),
      '[Settings]\ngtk-application-prefer-dark-theme=true\n');
    ({ shell, main, window } = await startShellOnScreen({ profile, env: { GTK_THEME: 'Adwaita:dark' } }));
  });

  test('is one frameless window titled Varnel with the app identifier', () => {
    assert.equal(shell.windows().length, 1);
    assert.equal(window.title, 'Varnel');
    assert.ok(window.wmClass.includes('com.orvane.app.desktop'), `WM_CLASS ${window.wmClass}`);
    assert.equal(window.decorations, 0, 'asks for no decorations');
    assert.deepEqual(window.frame, [0, 0, 0, 0], 'the window manager drew no frame');
  });

  test('measures 1280 x 850, centred on the screen', () => {
    assert.deepEqual([window.width, window.height], [1280, 850]);
    assert.deepEqual([window.x, window.y],
      [(SCREEN.width - 1280) / 2, (SCREEN.height - 850) / 2]);
  });

  test('resizes, but not below 850 x 600', async () => {
    assert.deepEqual(window.minimum, [850, 600]);
    resizeWindow(window.id, 1000, 700);
    await until(() => {
      const w = shell.windows()[0];
      return w.width === 1000 && w.height === 700;
    }, { what: 'a resize to 1000 x 700' });
    resizeWindow(window.id, 400, 300);
    const shrunk = await until(() => {
      const w = shell.windows()[0];
      return w.width !== 1000 && w;
    }, { what: 'a resize below the minimum' });
    assert.deepEqual([shrunk.width, shrunk.height], [850, 600]);
  });

  test('loads the main page once, with the desktop query', () => {
    const requests = site.all((e) => e.type === 'request' && e.path === MAIN_PATH, shell.since);
    assert.deepEqual(requests.map((r) => `${r.host}${r.path}${r.search}`), [`${DOMAIN}${MAIN_PATH}${DESKTOP_QUERY}`]);
  });

  test("the page's first script already sees the bridge and the host", () => {
    const look = main.firstLook;
    assert.equal(look.ipc, 'object');
    assert.equal(look.invoke, 'function');
    assert.equal(look.electron, 'object', 'the bridge ran before the page');
    assert.equal(look.globalApi, 'object', 'the global API is on every page');
    assert.match(look.userAgent, / VarnelDesktopApp\/1\.0\.6$/);
  });

  test('the page reads a light colour scheme on a dark desktop', async () => {
    const since = site.mark();
    await main.fire("location.assign('/about')");
    const about = await site.waitFor((e) => e.type === 'about', { since, what: 'the about page' });
    assert.equal(about.dark, false);
    assert.equal(about.theme, 'light');
    // Style sheets get the engine's own answer, which the bridge does not touch.
    assert.equal(about.cssScheme, 'light');
  });

  test('a room opened after it reads a light colour scheme as well', async () => {
    // The theme is made light once, by the first window; a room must not undo it.
    const from = site.all((e) => e.type === 'about').at(-1);
    const since = site.mark();
    await site.fire(from.client, "window.electron.send('open-room-window', { url: '/about' })");
    const room = await site.waitFor((e) => e.type === 'about' && e.client !== from.client,
      { since, what: 'the about page in a room' });
    assert.equal(room.cssScheme, 'light');
  });

  test("a program a link is handed to keeps the user's GTK_THEME", async () => {
    // The shell's own value, as its web processes inherited it.
    const webProcesses = descendants(shell.pid).filter((p) => p.comm.startsWith('WebKitWebProc'));
    assert.ok(webProcesses.length > 0, 'a web process');
    for (const { pid } of webProcesses) assert.equal(environment(pid).GTK_THEME, 'Adwaita');
    const since = site.mark();
    const url = `https://${FOREIGN}/themed-as-the-user-set`;
    // The main window shows its about page by now.
    const [about] = site.all((e) => e.type === 'about', shell.since);
    await site.act(about.client, `window.open(${JSON.stringify(url)})`);
    const { env } = await site.waitFor((e) => e.type === 'opened' && e.argv.includes(url),
      { since, what: 'the default handler' });
    assert.equal(env.GTK_THEME, 'Adwaita:dark');
  });
});
