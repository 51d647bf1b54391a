// What the flood and fault tests share. They run inside scripts/sandbox beside
// the stand-in site: shells with their own profiles, the site's reports, the
// shell's windows on the screen and its memory.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { after } from 'node:test';
import { connectSite } from '../../demo/control.mjs';
import { launchShell, makeProfile } from '../../demo/shell.mjs';
import { settledPss } from '../../bench/processes.mjs';
import { windowsOf } from '../../bench/windows.mjs';

const repo = new URL('../../', import.meta.url);
export const SHELL = process.env.VARNEL_SHELL || new URL('build/varnel', repo).pathname;
export const DOMAIN = process.env.SERVICE_DOMAIN;
export const FOREIGN = process.env.FOREIGN_HOST;

export const site = await connectSite();
const running = new Set();
let profiles = 0;

after(async () => {
  await Promise.all([...running].map((shell) => shell.stop()));
  site.close();
});

// A page of the site, as it reported itself, that a test can drive.
export const pageOf = (hello) => ({
  ...hello,
  act: (code) => site.act(hello.client, code),
  fire: (code) => site.fire(hello.client, code),
});

// The next top-level page at `path` (and `host`, if given) to report itself after `since`.
export async function nextPage(path, since, { host, timeout = 60000 } = {}) {
  return pageOf(await site.waitFor((e) => e.type === 'hello' && e.top && e.path === path && (!host || e.host === host),
    { since, timeout, what: `the page ${host || ''}${path}` }));
}

// Starts the shell with a profile of its own; `command` wraps it (e.g. in a
// namespace of its own), as [program, ...args] before the shell's path.
export function startShell({ command = [] } = {}) {
  const profile = makeProfile(join(process.env.SANDBOX_DIR, `floods-${process.pid}-${++profiles}`));
  const since = site.mark();
  const shell = command.length
    ? launchShell(command[0], { profile, args: [...command.slice(1), SHELL] })
    : launchShell(SHELL, { profile });
  let status = null;
  const started = {
    ...shell,
    since,
    alive: () => status === null,
    status: () => status,
    mainPage: () => Promise.race([nextPage('/desktop', since),
      shell.exited.then((s) => { throw new Error(`the shell ended (${JSON.stringify(s)}): ${shell.stderr()}`); })]),
    windows: () => windowsOf(shell.pid),
    memory: () => settledPss(shell.pid),
    async stop() {
      if (status) return status;
      shell.proc.kill('SIGTERM');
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

// Resolves once `check` (which may be async) holds, checked every `every` ms.
export async function until(check, { timeout = 60000, every = 100, what = 'a condition' } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, every));
  }
}

// Emits a page event from `page` through the host's IPC object.
export const emit = (page, event, payload) => page.act(
  `return window.__VARNEL_IPC__.invoke('event.emit', { event: ${JSON.stringify(event)}, payload: ${payload} })
     .then(() => 'done', (err) => 'refused: ' + err);`);

// What the open recorder was started with, from `since` on.
export const opened = (since) => site.all((e) => e.type === 'opened', since).map((e) => e.argv);

// Asks the window manager to close the shell's window, as Alt+F4 does.
export function closeLikeAUser(pid) {
  const window = execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(pid)], { encoding: 'utf8' })
    .split('\n')[0];
  execFileSync('xdotool', ['windowactivate', '--sync', window, 'key', '--clearmodifiers', 'alt+F4']);
}
