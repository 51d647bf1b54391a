// What the flood and fault tests share. They run inside scripts/sandbox beside
// the stand-in site: shells with their own profiles, the site's reports, the
// shell's windows on the screen and its memory.
import { execFileSync } from 'node:child_process';
import { settledMemory } from '../../bench/processes.mjs';
import { windowsOf } from '../../bench/windows.mjs';
import { pageOf, site, startShell as startE2eShell } from '../e2e/harness.mjs';

export { DOMAIN, FOREIGN, opened, site } from '../e2e/harness.mjs';

// The next top-level page at `path` (and `host`, if given) to report itself after `since`.
export async function nextPage(path, since, { host, timeout = 60000 } = {}) {
  return pageOf(await site.waitFor((e) => e.type === 'hello' && e.top && e.path === path && (!host || e.host === host),
    { since, timeout, what: `the page ${host || ''}${path}` }));
}

// The end-to-end tests' shell, which also tells whether it is alive, how many
// windows it shows and how much memory it and its processes take.
export function startShell(options) {
  const shell = startE2eShell(options);
  return { ...shell, alive: () => shell.status() === null, windows: () => windowsOf(shell.pid),
    memory: () => settledMemory(shell.pid) };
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

// Asks the window manager to close the shell's window, as Alt+F4 does.
export function closeLikeAUser(pid) {
  const window = execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(pid)], { encoding: 'utf8' })
    .split('\n')[0];
  execFileSync('xdotool', ['windowactivate', '--sync', window, 'key', '--clearmodifiers', 'alt+F4']);
}
