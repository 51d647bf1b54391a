// The shell's desktop behaviour in its windows: zoom keys, recovery from a
// dying web process, no stray windows, and the local pages for a site that is
// down or presents an untrusted certificate. Runs inside scripts/sandbox:
//
//   scripts/sandbox node --test tests/e2e/desktop-behaviour.test.mjs   (VARNEL_SHELL: default build/varnel)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { connectSite } from '../../demo/control.mjs';
import { launchShell, makeProfile } from '../../demo/shell.mjs';

const SHELL = process.env.VARNEL_SHELL || new URL('../../build/varnel', import.meta.url).pathname;
const DOMAIN = process.env.SERVICE_DOMAIN;
const LOAD_TIMEOUT = 90000;
// The local pages' background, as the screen shows it.
const LOCAL_PAGE_COLOUR = 'srgb(2,6,23)';

let site;
before(async () => {
  site = await connectSite();
});
after(() => site.close());

const isLoad = (path, client) => (e) =>
  e.type === 'load' && e.path === path && e.top && (!client || e.client === client);

function xdotool(...args) {
  return execFileSync('xdotool', args, { encoding: 'utf8' }).trim();
}

// The shell's visible windows (no pattern: one id per window).
function windowsOf(pid) {
  try {
    return xdotool('search', '--onlyvisible', '--pid', String(pid)).split('\n').filter(Boolean);
  } catch {
    return []; // xdotool fails when there is none
  }
}

function keys(window, ...combos) {
  xdotool('windowactivate', '--sync', window);
  xdotool('key', '--clearmodifiers', ...combos);
}

// The colour of a pixel near the window's top-left corner, where every page
// of the site shows its light background or title bar.
function cornerColour(window) {
  const file = join(process.env.SANDBOX_DIR, `window-${window}.png`);
  execFileSync('import', ['-window', window, file]);
  return execFileSync('convert', [file, '-format', '%[pixel:p{6,120}]', 'info:'], { encoding: 'utf8' }).trim();
}

// Resolves once the window shows one of the host's local pages. The engine
// reports no paint to the outside, so this looks at the screen until it does.
async function localPageShown(window) {
  const deadline = Date.now() + LOAD_TIMEOUT;
  let colour;
  while ((colour = cornerColour(window)) !== LOCAL_PAGE_COLOUR) {
    if (Date.now() > deadline) throw new Error(`no local page in window ${window}: ${colour}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

// Every WebKitWebProcess below the shell (the engine's sandbox puts a
// launcher between them).
function webProcesses(root) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${name}/stat`, 'utf8');
    } catch {
      continue; // ended meanwhile
    }
    const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(Number(name));
  }
  const found = [];
  const walk = (pid) => {
    for (const child of children.get(pid) || []) {
      let cmdline = '';
      try {
        cmdline = readFileSync(`/proc/${child}/cmdline`, 'utf8');
      } catch { /* ended meanwhile */ }
      if (cmdline.split('\0')[0].endsWith('/WebKitWebProcess')) found.push(child);
      walk(child);
    }
  };
  walk(root);
  return found;
}

// Starts a shell with a fresh profile and waits for its main page.
async function startShell(t, env = {}) {
  const since = site.mark();
  const shell = launchShell(SHELL, { profile: makeProfile(mkdtempSync(join(process.env.SANDBOX_DIR, 'profile-'))),
    env });
  t.after(async () => {
    if (shell.proc.exitCode === null && shell.proc.signalCode === null) shell.proc.kill();
    await shell.exited;
  });
  const ended = shell.exited.then(({ code, signal }) => {
    throw new Error(`the shell ended early (status ${code ?? signal}): ${shell.stderr()}`);
  });
  shell.until = (promise) => Promise.race([promise, ended]);
  const loaded = await shell.until(site.waitFor(isLoad('/desktop'), { since, timeout: LOAD_TIMEOUT,
    what: 'the main page' }));
  const [window] = windowsOf(shell.pid);
  return { shell, client: loaded.client, window };
}

// Resolves with the first new standard-error line that matches.
function stderrLine(shell, pattern, what) {
  const from = shell.stderr().length;
  return shell.until(new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      shell.proc.stderr.off('data', check);
      reject(new Error(`timed out waiting for ${what}; stderr: ${shell.stderr()}`));
    }, LOAD_TIMEOUT);
    function check() {
      const line = shell.stderr().slice(from).split('\n').find((l) => pattern.test(l));
      if (!line) return;
      clearTimeout(timer);
      shell.proc.stderr.off('data', check);
      resolve(line);
    }
    shell.proc.stderr.on('data', check);
  }));
}

// Resolves with the width of the page's viewport in CSS pixels once it next
// changes. WebKit zooms a page as a browser does, but keeps devicePixelRatio
// at the screen's: the zoom shows in the viewport's width (1280 at 100%).
async function watchWidth(client) {
  await site.act(client, `window.__resized = new Promise((resolve) => {
    addEventListener('resize', () => resolve(innerWidth), { once: true });
  });`);
  return () => site.act(client, 'return await window.__resized');
}

test('zoom keys and Ctrl+wheel zoom the page, for the window\'s life', async (t) => {
  const { shell, client, window } = await startShell(t);
  assert.equal(await site.act(client, 'return innerWidth'), 1280);

  let width = 1280;
  const steps = [
    ['ctrl+plus', (w) => w < width],
    ['ctrl+plus', (w) => w < width],
    ['ctrl+0', (w) => w === 1280],
    ['ctrl+minus', (w) => w > 1280],
    ['ctrl+0', (w) => w === 1280],
  ];
  for (const [combo, expected] of steps) {
    const changed = await watchWidth(client);
    keys(window, combo);
    const next = await changed();
    assert.ok(expected(next), `${combo} took the width from ${width} to ${next}`);
    width = next;
  }

  // Ctrl with the wheel turned away from the user: larger.
  const changed = await watchWidth(client);
  xdotool('windowactivate', '--sync', window);
  xdotool('mousemove', '--window', window, '640', '425');
  xdotool('keydown', 'ctrl', 'click', '4', 'keyup', 'ctrl');
  const zoomed = await changed();
  assert.ok(zoomed < 1280, `Ctrl+wheel up gave a width of ${zoomed}`);

  // The next page of the window keeps the level.
  const since = site.mark();
  await site.fire(client, "location.href = '/about'");
  const about = await shell.until(site.waitFor(isLoad('/about'), { since, what: 'the about page' }));
  assert.equal(await site.act(about.client, 'return innerWidth'), zoomed);
});

// The windows share one web process: a death ends every window's page, and
// each window counts its own deaths.
test('a dead web process reloads the page once; a second death within a minute shows the recovery page', async (t) => {
  const { shell, window: main } = await startShell(t);
  const [firstProcess, ...others] = webProcesses(shell.pid);
  assert.deepEqual(others, [], 'one web process');

  let since = site.mark();
  const reloading = stderrLine(shell, /^web process ended in window main: reloading the page$/, 'the first death');
  process.kill(firstProcess, 'SIGKILL');
  await reloading;
  const reloaded = await shell.until(site.waitFor(isLoad('/desktop'), { since, what: 'the reloaded main page' }));

  // A room opened since has not died yet.
  since = site.mark();
  await site.act(reloaded.client, "window.open('/room/general')");
  await shell.until(site.waitFor(isLoad('/room/general'), { since, what: 'the room' }));
  const [secondProcess] = webProcesses(shell.pid);
  assert.notEqual(secondProcess, firstProcess);

  since = site.mark();
  const recovery = stderrLine(shell, /^web process ended in window main: showing the recovery page$/,
    'the second death');
  const roomReloading = stderrLine(shell, /^web process ended in window room-general: reloading the page$/,
    'the room\'s first death');
  process.kill(secondProcess, 'SIGKILL');
  await Promise.all([recovery, roomReloading]);

  // The room's page comes back and works; the main window waits for the user.
  const room = await shell.until(site.waitFor(isLoad('/room/general'), { since, what: 'the reloaded room' }));
  assert.equal(await site.act(room.client, 'return document.title'), 'General - Orvane');
  assert.equal(windowsOf(shell.pid).length, 2);
  await localPageShown(main);
  assert.equal(site.all(isLoad('/desktop'), since).length, 0, 'the main page was not reloaded');

  // The recovery page's Reload button has the focus.
  since = site.mark();
  keys(main, 'Return');
  await shell.until(site.waitFor(isLoad('/desktop'), { since, what: 'the page after Reload' }));
});

// A room whose first page the server has not answered yet has nothing to
// reload: a death then asks for the page the room was opened for.
test('a web process that dies before a room\'s first page asks for that page again', async (t) => {
  const { shell, client } = await startShell(t);
  const token = 'room-first-page';
  const held = `https://${DOMAIN}/redirect/held?to=${encodeURIComponent('/room/general')}&hold=${token}`;
  let since = site.mark();
  await site.act(client, `window.open(${JSON.stringify(held)})`);
  await shell.until(site.waitFor((e) => e.type === 'redirect-held' && e.token === token,
    { since, what: 'the room\'s page held at the site' }));

  since = site.mark();
  const roomDied = stderrLine(shell, /^web process ended in window room-page: reloading the page$/,
    'the room\'s death');
  for (const pid of webProcesses(shell.pid)) process.kill(pid, 'SIGKILL');
  await roomDied;
  await shell.until(site.waitFor((e) => e.type === 'redirect-held' && e.token === token,
    { since, timeout: LOAD_TIMEOUT, what: 'the room\'s page asked for again' }));
  await site.finish(token);
  const room = await shell.until(site.waitFor(isLoad('/room/general'), { since, timeout: LOAD_TIMEOUT,
    what: 'the room' }));
  assert.equal(await site.act(room.client, 'return document.title'), 'General - Orvane');

  // The main window's page reloads in its own time: the shell and its web
  // process end here, so that no late load of theirs is taken for the next
  // test's shell's main page.
  const engine = webProcesses(shell.pid);
  shell.proc.kill();
  await shell.exited;
  await ended(engine, 'the web process of the shell');
});

// Resolves once none of `pids` runs any more (a zombie counts as ended).
function ended(pids, what) {
  const running = (pid) => {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
    } catch {
      return false;
    }
  };
  return polled(() => !pids.some(running), `${what} to end`);
}

test('a form with a blank target opens no window; its address goes to the default handler', async (t) => {
  const { shell, client, window } = await startShell(t);
  let since = site.mark();
  await site.fire(client, "location.href = '/extras'");
  const extras = await shell.until(site.waitFor(isLoad('/extras'), { since, what: 'the extras page' }));

  // A keyboard press is a user's gesture: the engine does ask for a window.
  since = site.mark();
  await site.act(extras.client, "document.getElementById('foreign-submit').focus()");
  keys(window, 'Return');
  const opened = await shell.until(site.waitFor((e) => e.type === 'opened', { since, what: 'the default handler' }));
  assert.deepEqual(opened.argv, [`https://${process.env.FOREIGN_HOST}/page?q=from+a+form`]);

  // The page itself stayed, and the shell has its one window.
  assert.equal(await site.act(extras.client, 'return location.pathname'), '/extras');
  assert.deepEqual(windowsOf(shell.pid), [window]);
  assert.equal(site.all((e) => e.type === 'request' && e.path === '/page', since).length, 0,
    'no window of the shell loaded the form\'s target');
});

// Resolves once `check` holds, looked at every 200 ms: what it looks at (the
// windows, the processes) tells of no change by itself.
async function polled(check, what) {
  const deadline = Date.now() + LOAD_TIMEOUT;
  while (!check()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

// Resolves once the shell shows `count` windows.
function windowCount(pid, count, what) {
  return polled(() => windowsOf(pid).length === count, what);
}

test('a file field opens the system\'s file chooser', async (t) => {
  const { shell, client, window } = await startShell(t);
  const since = site.mark();
  await site.fire(client, "location.href = '/extras'");
  const extras = await shell.until(site.waitFor(isLoad('/extras'), { since, what: 'the extras page' }));

  await site.act(extras.client, "document.getElementById('upload').focus()");
  keys(window, 'space');
  await windowCount(shell.pid, 2, 'the file chooser');
  const [chooser] = windowsOf(shell.pid).filter((w) => w !== window);
  keys(chooser, 'Escape');
  await windowCount(shell.pid, 1, 'the file chooser to close');
  assert.equal(await site.act(extras.client, "return document.getElementById('upload').files.length"), 0);
});

// Pixels of the spelling marks' red inside a box of the window.
function redPixels(window, box) {
  const file = join(process.env.SANDBOX_DIR, `spelling-${window}.png`);
  execFileSync('import', ['-window', window, file]);
  return Number(execFileSync('convert', [file, '-crop', `${box.width}x${box.height}+${box.x}+${box.y}`, '-fx',
    'r > 0.7 && g < 0.4 && b < 0.4 ? 1 : 0', '-format', '%[fx:round(mean * w * h)]', 'info:'], { encoding: 'utf8' }));
}

test('text fields are spell-checked in the desktop\'s language', async (t) => {
  const { shell, client, window } = await startShell(t, { LANG: 'en_US.UTF-8' });
  const since = site.mark();
  await site.fire(client, "location.href = '/extras'");
  const extras = await shell.until(site.waitFor(isLoad('/extras'), { since, what: 'the extras page' }));
  const box = await site.act(extras.client, `const field = document.getElementById('draft');
    field.focus();
    const r = field.getBoundingClientRect();
    return { x: Math.round(r.left), y: Math.round(r.top), width: Math.round(r.width), height: Math.round(r.height) };`);
  keys(window, 'End', 'space', 'w', 'r', 'o', 'd', 'space');
  const deadline = Date.now() + LOAD_TIMEOUT;
  while (redPixels(window, box) === 0) {
    if (Date.now() > deadline) throw new Error('no word was marked');
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
});

test('with the site down the main window shows the offline page, and Retry loads the desktop page', async (t) => {
  const { shell, window } = await startShell(t);
  t.after(() => site.setUp(true));

  await site.setUp(false);
  const failed = stderrLine(shell, /^failed to load page in window main: https:\/\//, 'the failed load');
  keys(window, 'F5');
  await failed;
  await localPageShown(window);

  await site.setUp(true);
  const since = site.mark();
  keys(window, 'Return'); // Retry has the focus
  await shell.until(site.waitFor(isLoad('/desktop'), { since, what: 'the desktop page after Retry' }));
});

test('the offline page loads the page again by itself when the network comes back', async (t) => {
  const { shell, window } = await startShell(t);
  t.after(async () => {
    await site.setUp(true);
    try {
      execFileSync('ip', ['route', 'del', 'default']);
    } catch { /* not added */ }
  });

  await site.setUp(false);
  const failed = stderrLine(shell, /^failed to load page in window main: /, 'the failed load');
  keys(window, 'ctrl+r');
  await failed;

  await site.setUp(true);
  const since = site.mark();
  // The sandbox has no default route, which the system counts as no
  // network; adding one brings the network back.
  execFileSync('ip', ['route', 'add', 'default', 'dev', 'varnel0']);
  await shell.until(site.waitFor(isLoad('/desktop'), { since, what: 'the page loaded again' }));
});

test('a site that cuts the connection off without an answer gives the offline page, not the engine\'s', async (t) => {
  const { shell, client, window } = await startShell(t);
  const since = site.mark();
  const failed = stderrLine(shell, /^failed to load page in window main: https:\/\/[^/]+\/hang-up: /, 'the failed load');
  await site.fire(client, "location.href = '/hang-up'");
  await failed.catch((err) => {
    // Whether the engine gave up or kept asking again.
    const asked = site.all((e) => e.type === 'request' && e.path === '/hang-up', since).length;
    throw new Error(`${err.message}\n(the site was asked for /hang-up ${asked} times)`);
  });
  await localPageShown(window);
});

test('a certificate the CA did not sign gives the page with no way past it', async (t) => {
  const { shell, client, window } = await startShell(t);
  const since = site.mark();
  const refused = stderrLine(shell, /^failed to load page in window main: https:\/\/untrusted\./,
    'the refused certificate');
  await site.fire(client, `location.href = 'https://untrusted.${DOMAIN}/desktop'`);
  const line = await refused;
  assert.match(line, /certificate/);
  await localPageShown(window);
  assert.equal(site.all((e) => e.type === 'request' && e.host.startsWith('untrusted.'), since).length, 0);
});
