// What the end-to-end tests share. They run inside scripts/sandbox, which
// serves the stand-in site and gives them a screen and a bus; this module
// follows the site's reports and the screen's changes, starts shells with
// their own profiles, and stops whatever a test file left running. Under
// `scripts/sandbox --wayland` the screen is sway's, and shells run as the
// sandbox's unprivileged user; under `--mutter` and `--weston` it is theirs.
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { after } from 'node:test';
import { connectSite } from '../../demo/control.mjs';
import { launchShell, makeProfile } from '../../demo/shell.mjs';

export const WAYLAND = Boolean(process.env.WAYLAND_DISPLAY && !process.env.DISPLAY);
const SCREENS = { sway: './wayland.mjs', mutter: './unlisted.mjs', weston: './unlisted.mjs' };
const { pointer, watchScreen, windowsOf } = await import(WAYLAND ? SCREENS[process.env.SANDBOX_COMPOSITOR] : './x11.mjs');
// uid:gid, or nothing where the tests' own user is already an ordinary one.
const SHELL_USER = WAYLAND ? process.env.SANDBOX_USER || '' : '';
const asShellUser = SHELL_USER
  ? ['setpriv', `--reuid=${SHELL_USER.split(':')[0]}`, `--regid=${SHELL_USER.split(':')[1]}`, '--clear-groups', '--']
  : [];

const repo = new URL('../../', import.meta.url);
export const SHELL = process.env.VARNEL_SHELL || new URL('build/varnel', repo).pathname;
export const DOMAIN = process.env.SERVICE_DOMAIN;

// Whether the GTK the shell runs on is `major.minor` or later.
export function toolkitAtLeast(major, minor) {
  const [have, haveMinor] = execFileSync('dpkg-query', ['-W', '-f=${Version}', 'libgtk-4-1'], { encoding: 'utf8' })
    .split(/[.+~-]/).map(Number);
  return have > major || (have === major && haveMinor >= minor);
}
export const FOREIGN = process.env.FOREIGN_HOST;
export const MAIN_PATH = '/desktop';
export const DESKTOP_QUERY = '?is_desktop_app=true&lang=ar';

// The shell's own text for its browser arguments, read from where it is defined.
export const BROWSER_ARGUMENTS = readFileSync(new URL('shell/shell_constants.hpp', repo), 'utf8')
  .match(/BROWSER_ARGUMENTS =\s*"([^"]*)"/)[1];

export const site = await connectSite();
export const screen = watchScreen();

const running = new Set();
let profiles = 0;

after(async () => {
  // A shell that does not end when told must not outlive its test file: its
  // window would stay on the screen, under the next file's pointer and keys.
  await Promise.all([...running].map((shell) => Promise.race([shell.stop(),
    new Promise((resolve) => { setTimeout(resolve, 10000).unref(); })])));
  for (const shell of running) shell.proc.kill('SIGKILL');
  screen.close();
  pointer?.close?.();
  site.close();
});

export function newProfile() {
  profiles += 1;
  const root = join(process.env.SANDBOX_DIR, `profile-${process.pid}-${profiles}`);
  const profile = makeProfile(root);
  if (SHELL_USER) execFileSync('chown', ['-R', SHELL_USER, root]);
  return profile;
}

// Resolves with the first truthy value of `check`, re-checked whenever the
// screen or the site reports a change (and now and then, for changes that
// neither reports, such as a window's own state).
export function until(check, { timeout = 20000, what = 'a condition' } = {}) {
  return new Promise((resolve, reject) => {
    let done = false;
    const finish = (error, value) => {
      if (done) return;
      done = true;
      stopScreen();
      stopSite();
      clearInterval(tick);
      clearTimeout(timer);
      if (error) reject(error);
      else resolve(value);
    };
    const test = () => {
      if (done) return;
      try {
        const value = check();
        if (value) finish(null, value);
      } catch (err) {
        finish(err);
      }
    };
    const stopScreen = screen.onChange(test);
    const stopSite = site.follow(test);
    const tick = setInterval(test, 200);
    const timer = setTimeout(() => finish(new Error(`timed out waiting for ${typeof what === 'function' ? what() : what}`)), timeout);
    test();
  });
}

// Resolves once what `read` (a page call) last gave passes `accept`.
export function untilRead(read, accept, what) {
  let last;
  let pending = false;
  return until(() => {
    if (!pending) {
      pending = true;
      read().then((value) => { last = value; }, () => {}).finally(() => { pending = false; });
    }
    return accept(last) && { value: last };
  }, { what: () => `${what} (last read: ${JSON.stringify(last)})` });
}

// A page of the site, as it reported itself.
export function pageOf(hello) {
  return {
    ...hello,
    act: (code, options) => site.act(hello.client, code, options),
    fire: (code) => site.fire(hello.client, code),
  };
}

// The next top-level page at `path` to report itself after `since`.
export async function nextPage(path, since, what = path) {
  return pageOf(await site.waitFor((e) => e.type === 'hello' && e.top && e.path === path,
    { since, timeout: 30000, what: `the page ${what}` }));
}

// A shell started as `startShell` starts it, its main page, and its main
// window once it is on screen.
export async function startShellOnScreen(options) {
  const shell = startShell(options);
  const main = await shell.mainPage();
  const window = await until(() => shell.windows().find((w) => w.viewable), { what: 'the main window' });
  return { shell, main, window };
}

// Starts the shell; `stop` ends it if a test has not. `command` wraps it (in a
// namespace of its own, say), as [program, ...args] before the shell's path.
export function startShell({ profile = newProfile(), env = {}, command = asShellUser } = {}) {
  const since = site.mark();
  const shell = command.length
    ? launchShell(command[0], { profile, env, args: [...command.slice(1), SHELL] })
    : launchShell(SHELL, { profile, env });
  let status = null;
  const started = {
    ...shell,
    profile,
    since,
    status: () => status,
    mainPage: () => Promise.race([nextPage(MAIN_PATH, since, 'main'),
      shell.exited.then((s) => { throw new Error(`the shell ended (${JSON.stringify(s)}): ${shell.stderr()}`); })]),
    windows: () => windowsOf(shell.pid),
    async stop() {
      if (status) return status;
      shell.proc.kill('SIGTERM');
      // A test may have left it stopped.
      shell.proc.kill('SIGCONT');
      return shell.exited;
    },
  };
  running.add(started);
  shell.exited.then((s) => {
    status = s;
    running.delete(started);
  });
  return started;
}

// The window of `shell` that appears besides `known` (ids).
export function newWindow(shell, known, what = 'a new window') {
  return until(() => shell.windows().find((w) => w.viewable && !known.includes(w.id)), { what });
}

// Clicks the middle of the element that `selector` finds in `page`, with the
// real pointer: the view fills the frameless window from its top-left corner.
export async function clickElement(page, window, selector, button = 1) {
  const box = await page.act(`const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`);
  await pointer.moveTo(Math.round(window.x + box.x), Math.round(window.y + box.y));
  await pointer.click(button);
}

// What the open recorder was started with, from `since` on.
export const opened = (since) => site.all((e) => e.type === 'opened', since).map((e) => e.argv);

// Opens a sentinel through the bridge's window.open and waits for the recorder
// to get it: every host call made before has been handled by then, though a
// recorder started for an earlier call may still be on its way to report.
export async function openedAfter(page, since) {
  const url = `https://${FOREIGN}/sentinel/${Math.random().toString(36).slice(2)}`;
  await page.act(`window.open(${JSON.stringify(url)})`);
  await site.waitFor((e) => e.type === 'opened' && e.argv.includes(url), { since, what: `${url} to be handed out` });
  return opened(since).filter((argv) => !argv.includes(url));
}

// Every process started under `pid`, with its command name.
export function descendants(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const [, comm, rest] = stat.match(/^\d+ \((.*)\) (.*)$/s);
      const parent = Number(rest.split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push({ pid: Number(entry), comm });
    } catch {
      // gone meanwhile
    }
  }
  const found = [];
  const queue = [pid];
  while (queue.length) {
    for (const child of children.get(queue.shift()) || []) {
      found.push(child);
      queue.push(child.pid);
    }
  }
  return found;
}

// The environment `pid` was started with.
export function environment(pid) {
  return Object.fromEntries(readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').filter(Boolean)
    .map((entry) => [entry.slice(0, entry.indexOf('=')), entry.slice(entry.indexOf('=') + 1)]));
}
