// The programs the benchmarks compare, each started fresh on the stand-in
// site with a profile of its own: the shell, `chromium --app` and the minimal
// WebKitGTK program. Runs inside scripts/sandbox.
import { execSync, spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { makeProfile } from '../demo/shell.mjs';
import { processesOf } from './processes.mjs';

const repo = new URL('../', import.meta.url).pathname;
export const BUILD = process.env.VARNEL_BUILD || join(repo, 'build');
export const DOMAIN = process.env.SERVICE_DOMAIN;
export const MAIN_URL = `https://${DOMAIN}/desktop?is_desktop_app=true&lang=ar`;
export const roomUrl = (room) => `https://${DOMAIN}/room/${room}`;

let profiles = 0;
const newProfile = (kind) => makeProfile(join(process.env.SANDBOX_DIR, `bench-${kind}-${++profiles}`));

// The site certificate's key hash: Chromium reads its own certificate store,
// not the system bundle that the sandbox extends, and takes this instead.
let spki;
function siteSpki() {
  spki ??= execSync(`openssl x509 -in ${join(process.env.SANDBOX_DIR, 'site.crt')} -pubkey -noout | ` +
    'openssl pkey -pubin -outform der | openssl dgst -sha256 -binary | base64', { encoding: 'utf8' }).trim();
  return spki;
}

export function chromiumArgs(dataDir, url) {
  return [
    `--app=${url}`, `--user-data-dir=${dataDir}`,
    // Kept off the closed network: nothing fetched but the page.
    '--no-first-run', '--no-default-browser-check', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-quic',
    `--ignore-certificate-errors-spki-list=${siteSpki()}`,
    // Chromium refuses to run as root with its sandbox on.
    ...(process.getuid() === 0 ? ['--no-sandbox'] : []),
  ];
}

// `pin`: the CPUs (a taskset list) the program and all it starts run on.
function started(kind, command, args, env, marks, pin) {
  const [file, argv] = pin ? ['taskset', ['--cpu-list', pin, command, ...args]] : [command, args];
  const startedAt = Date.now();
  const proc = spawn(file, argv, { env: { ...process.env, ...env }, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  proc.stderr.setEncoding('utf8');
  proc.stderr.on('data', (chunk) => { stderr += chunk; });
  let status = null;
  const exited = new Promise((resolve) => proc.on('exit', (code, signal) => resolve(status = { code, signal })));
  return {
    kind, proc, pid: proc.pid, startedAt, exited, marks,
    stderr: () => stderr,
    status: () => status,
    // Ends the program and waits until every process it had is gone.
    async stop() {
      const pids = processesOf(proc.pid, marks).map((p) => p.pid);
      if (!status) proc.kill('SIGTERM');
      await exited;
      for (const pid of pids) {
        while (existsSync(`/proc/${pid}`)) await new Promise((resolve) => setTimeout(resolve, 50));
      }
    },
  };
}

// `build`: the build tree whose shell runs; `prepare(profile)` fills the
// profile before the start.
export function startShell({ env = {}, build = BUILD, pin, prepare } = {}) {
  const profile = newProfile('shell');
  prepare?.(profile);
  return started('shell', join(build, 'varnel'), [], { ...profile.env, ...env }, [], pin);
}

export function startChromium({ url = MAIN_URL, pin } = {}) {
  const profile = newProfile('chromium');
  const dataDir = join(profile.dirs.data, 'chromium');
  const program = started('chromium', 'chromium', chromiumArgs(dataDir, url), profile.env, [dataDir], pin);
  // Another app window of the running browser: a second start hands its URL over and ends.
  program.openApp = (appUrl) => new Promise((resolve, reject) => {
    const second = spawn('chromium', chromiumArgs(dataDir, appUrl), { env: { ...process.env, ...profile.env },
      stdio: 'ignore' });
    second.on('exit', resolve);
    second.on('error', reject);
  });
  return program;
}

export function startMinimal({ url = MAIN_URL, args = [], env = {}, kind = 'webkit', pin } = {}) {
  const profile = newProfile(kind);
  return started(kind, join(BUILD, 'bench', 'minimal_webkit'), [url, ...args], { ...profile.env, ...env }, [], pin);
}

// The engine's floor for the shell: the minimal program on the shell's own
// rendering path, taken from the shell's code. `roundTrip`: it answers the
// page's window.__ROUND_TRIP__.invoke() at once.
export function startFloor({ url = MAIN_URL, roundTrip = false, env = {}, pin } = {}) {
  const args = ['--shell-path', ...(roundTrip ? ['--round-trip', join(BUILD, 'bench', 'round-trip')] : [])];
  return startMinimal({ url, args, env, kind: 'floor', pin });
}
