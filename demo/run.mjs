// Runs the shell on the stand-in site, inside scripts/sandbox.
//
//   node demo/run.mjs SHELL                      until the user closes the shell
//   node demo/run.mjs SHELL --screenshot FILE    saves the main window once its
//                                                page has loaded, then closes it
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { parseArgs } from 'node:util';
import { connectSite } from './control.mjs';
import { launchShell, makeProfile } from './shell.mjs';

const { positionals: [binary], values: opts } = parseArgs({
  allowPositionals: true,
  options: { screenshot: { type: 'string' } },
});
if (!binary) {
  console.error('usage: node demo/run.mjs SHELL [--screenshot FILE]');
  process.exit(2);
}

const site = await connectSite();
const shell = launchShell(binary, { profile: makeProfile(join(process.env.SANDBOX_DIR, 'profile')) });
site.follow((event) => {
  if (event.type === 'opened') console.log(`default handler got: ${event.argv.join(' ')}`);
});

function failed(message) {
  console.error(`demo: ${message}`);
  const stderr = shell.stderr().trim();
  if (stderr) console.error(stderr);
  shell.proc.kill();
  process.exit(1);
}

// Ends the wait with a failure if the shell ends first.
function beforeExit(promise) {
  return Promise.race([promise, shell.exited.then(({ code, signal }) => {
    throw new Error(`the shell ended early (status ${code ?? signal})`);
  })]);
}

if (!opts.screenshot) {
  console.log(`The shell runs on ${process.env.SERVICE_DOMAIN}'s stand-in; close its window to end.`);
  const { code, signal } = await shell.exited;
  site.close();
  process.exit(code ?? (signal ? 1 : 0));
}

let loaded;
try {
  loaded = await beforeExit(site.waitFor((e) => e.type === 'load' && e.path === '/desktop' && e.top,
    { timeout: 90000, what: 'the main page to load' }));
} catch (err) {
  failed(err.message);
}

const file = resolve(opts.screenshot);
mkdirSync(dirname(file), { recursive: true });
const window = execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(shell.pid)], { encoding: 'utf8' })
  .split('\n')[0];
execFileSync('import', ['-window', window, file]);
console.log(`screenshot: ${file}`);

// Closed through the site's own close button, as a user would.
await site.fire(loaded.client, "document.getElementById('win-close').click()");
const ended = await Promise.race([shell.exited, new Promise((r) => setTimeout(r, 20000, null))]);
site.close();
if (!ended) failed('the shell did not end after its window was closed');
process.exit(ended.code === 0 ? 0 : 1);
