// A long day's use in one run, and what each process keeps of it: room
// windows opened and closed through the page (six at most, the seventh
// closing the oldest), notifications shown and some activated, reloads of the
// main page, downloads and deaths of the web process, on the shell; then the
// same page loads (rooms and reloads) on the engine's floor, so that what the
// engine keeps by itself stands apart from what the shell keeps. At each
// checkpoint every room is closed and, after a rest, per process: RSS, PSS, open
// descriptors, threads, and the web processes alive. Then the growth per
// 1,000 cycles after the warm-up. Figures only, nothing asserted. Runs inside
// scripts/sandbox:
//
//   scripts/sandbox node bench/soak.mjs
//
//   SOAK_CYCLES        cycles of one room and one notification each (1000);
//                      every 5th cycle reloads the main page, every 20th
//                      downloads a file, every 50th kills the web process
//   SOAK_FLOOR_CYCLES  cycles of the floor (SOAK_CYCLES; 0 leaves it out)
//   SOAK_REST          seconds at rest before each checkpoint's figures (35:
//                      the engine checks a process's memory every 30 seconds)
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { connectSite } from '../demo/control.mjs';
import { downloadBytes } from '../demo/capabilities.mjs';
import { startPrivateBus } from '../demo/private_bus.mjs';
import { started } from './loads.mjs';
import { memoryOf, processesOf, roleOf } from './processes.mjs';
import { DOMAIN, startFloor, startShell } from './programs.mjs';

const CYCLES = Number(process.env.SOAK_CYCLES ?? 1000);
const FLOOR_CYCLES = Number(process.env.SOAK_FLOOR_CYCLES ?? CYCLES);
const RELOAD_EVERY = 5;
const DOWNLOAD_EVERY = 20;
const DEATH_EVERY = 50;
const ACTIVATE_EVERY = 10;
const ROOMS_AT_MOST = 6;
const REST_MS = Number(process.env.SOAK_REST ?? 35) * 1000;
// The web process dies again within this of its last death: the shell shows
// its recovery page instead of reloading, so deaths are spaced by it.
const CRASH_WINDOW_MS = 61000;

const repo = new URL('../', import.meta.url);
const IDENTIFIER = readFileSync(new URL('CMakeLists.txt', repo), 'utf8').match(/set\(APP_IDENTIFIER "([^"]+)"/)[1];
const site = await connectSite();
const log = (line) => console.log(line);
const sleep = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

// The checkpoints of the full run (0, 100, 250, 500, 1,000), scaled to the cycles asked for.
const checkpointsOf = (cycles) => [...new Set([0, 0.1, 0.25, 0.5, 1].map((f) => Math.round(f * cycles)))];

async function until(check, what, timeout = 60000) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

// --- The desktop's notification service: a mock on a bus of its own, which
// logs each call; it closes each notification once shown, as a desktop does
// when one expires or is dismissed.
async function startNotificationService() {
  const dir = join(process.env.SANDBOX_DIR, 'soak-notifications');
  mkdirSync(dir, { recursive: true });
  const { bus, address } = await startPrivateBus(dir);
  const env = { DBUS_SESSION_BUS_ADDRESS: address };
  const logFile = join(dir, 'calls.log');
  writeFileSync(logFile, '');
  const mock = spawn('/usr/bin/python3', ['-m', 'dbusmock', '--template', 'notification_daemon', '-l', logFile],
    { stdio: 'ignore', env: { ...process.env, ...env } });
  const gdbus = (args) => execFileSync('gdbus', args, { env: { ...process.env, ...env }, encoding: 'utf8' });
  gdbus(['wait', '--session', '--timeout', '20', 'org.freedesktop.Notifications']);
  const emit = (signal, signature, args) => gdbus(['call', '--session', '--dest', 'org.freedesktop.Notifications',
    '--object-path', '/org/freedesktop/Notifications', '--method', 'org.freedesktop.DBus.Mock.EmitSignal',
    'org.freedesktop.Notifications', signal, signature, args]);
  return {
    env,
    // Every notification shown so far, { id, title }: the mock counts its ids
    // from 1, and a call that replaces one keeps that one's id.
    shown() {
      let count = 0;
      return readFileSync(logFile, 'utf8').split('\n')
        .map((line) => line.match(/^\S+ Notify "(?:.*?)" (\d+) "(?:.*?)" "(.*?)" /)).filter(Boolean)
        .map(([, replaces, title]) => ({ id: Number(replaces) || ++count, title }));
    },
    activate: (id) => emit('ActionInvoked', 'us', `[<uint32 ${id}>, <'default'>]`),
    close: (id, reason) => emit('NotificationClosed', 'uu', `[<uint32 ${id}>, <uint32 ${reason}>]`),
    stop() {
      mock.kill();
      bus.kill();
    },
  };
}

// --- Per-process figures.

// Open descriptors, threads, or anonymous memory in KiB (the heaps, which a
// process gives back or keeps; the rest of RSS is mapped files).
function countOf(pid, what) {
  try {
    if (what === 'fds') return readdirSync(`/proc/${pid}/fd`).length;
    const field = { threads: 'Threads', anon: 'RssAnon' }[what];
    return Number(readFileSync(`/proc/${pid}/status`, 'utf8').match(new RegExp(`^${field}:\\s+(\\d+)`, 'm'))[1]);
  } catch {
    return 0; // ended meanwhile
  }
}

const webProcesses = (program) => processesOf(program.pid).filter((p) => roleOf(p, program.pid) === 'WebKitWebProcess');

// Each role's processes summed (a sandbox wrapper per process makes several
// of one role): RSS and PSS in MiB, descriptors, threads, and how many.
function figures(program) {
  const roles = {};
  for (const p of processesOf(program.pid, program.marks)) {
    const role = roleOf(p, program.pid);
    const { rss, pss } = memoryOf(p.pid);
    const r = roles[role] ??= { rss: 0, pss: 0, anon: 0, fds: 0, threads: 0, count: 0 };
    r.rss += rss / 1024;
    r.pss += pss / 1024;
    r.anon += countOf(p.pid, 'anon') / 1024;
    r.fds += countOf(p.pid, 'fds');
    r.threads += countOf(p.pid, 'threads');
    r.count += 1;
  }
  return roles;
}

// Figures once the RSS of every process has held within 1% over two seconds
// (a closed window's memory is given back over a few turns of the loops), or
// after 20 seconds.
async function settledFigures(program) {
  const start = Date.now();
  let last = figures(program);
  let stableSince = Date.now();
  for (;;) {
    await sleep(500);
    const now = figures(program);
    const moved = Object.keys({ ...now, ...last }).some((role) =>
      Math.abs((now[role]?.rss ?? 0) - (last[role]?.rss ?? 0)) > (last[role]?.rss ?? 0) * 0.01);
    if (moved) stableSince = Date.now();
    last = now;
    if (Date.now() - stableSince >= 2000 || Date.now() - start >= 20000) return last;
  }
}

function printCheckpoint(kind, cycle, roles) {
  const web = roles.WebKitWebProcess?.count ?? 0;
  log(`  ${kind} at cycle ${cycle}: ${web} web process${web === 1 ? '' : 'es'} alive`);
  for (const [role, r] of Object.entries(roles)) {
    log(`      ${role.padEnd(22)} ×${r.count}  RSS ${r.rss.toFixed(1).padStart(6)}  PSS ${r.pss.toFixed(1).padStart(6)} MiB` +
      `  (anonymous ${r.anon.toFixed(1).padStart(6)})  fds ${String(r.fds).padStart(4)}  threads ${String(r.threads).padStart(3)}`);
  }
}

// Growth per 1,000 cycles from the warm-up checkpoint (the second) to the last.
function printGrowth(kind, samples) {
  if (samples.length < 3) return;
  const [from, to] = [samples[1], samples.at(-1)];
  const per = 1000 / (to.cycle - from.cycle);
  log(`  ${kind}: growth per 1,000 cycles from cycle ${from.cycle} to ${to.cycle}`);
  for (const role of Object.keys(to.roles)) {
    const a = from.roles[role] ?? { rss: 0, pss: 0, anon: 0, fds: 0, threads: 0, count: 0 };
    const b = to.roles[role];
    const d = (field) => (b[field] - a[field]) * per;
    log(`      ${role.padEnd(22)} RSS ${d('rss').toFixed(1).padStart(6)}  PSS ${d('pss').toFixed(1).padStart(6)}` +
      `  anonymous ${d('anon').toFixed(1).padStart(6)} MiB` +
      `  fds ${(b.fds - a.fds).toString().padStart(3)}  threads ${(b.threads - a.threads).toString().padStart(3)}` +
      `  processes ${(b.count - a.count).toString().padStart(2)}  (as counted, not scaled)`);
  }
}

// --- Driving a program's pages.

// What the shell and the floor do differently: the shell's rooms close by
// their title bar's button (the bridge's window command), the floor's by the
// page's own window.close(), which it may call on a window a script opened.
const CLOSE = {
  shell: "document.getElementById('win-close').click()",
  floor: 'window.close()',
};

// The program's visible windows' ids.
function windowIds(pid) {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(pid)],
      { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] })
      .split('\n').filter(Boolean);
  } catch {
    return []; // none
  }
}

function driver(program) {
  let main;
  const rooms = []; // { client, path, window }, oldest first
  const ids = () => windowIds(program.pid);

  async function mainLoaded(since) {
    main = await started(site, program, '/desktop', since);
    return main;
  }

  async function openRoom(name) {
    const since = site.mark();
    const known = ids();
    await site.act(main.client, `window.open('/room/${name}'); return true`);
    const page = await started(site, program, `/room/${name}`, since);
    const window = await until(() => ids().find((id) => !known.includes(id)), `the window of ${name}`);
    rooms.push({ ...page, window });
    // The shell's seventh closes the oldest; the floor keeps six by closing it here.
    if (rooms.length > ROOMS_AT_MOST) {
      const oldest = rooms.shift();
      if (program.kind === 'floor') await site.fire(oldest.client, CLOSE.floor);
      await until(() => !ids().includes(oldest.window), `${name} to take the oldest room's place`);
    }
  }

  async function closeOldestRoom() {
    const oldest = rooms.shift();
    await site.fire(oldest.client, CLOSE[program.kind]);
    await until(() => !ids().includes(oldest.window), 'a room to close');
  }

  async function closeAllRooms() {
    while (rooms.length) await closeOldestRoom();
  }

  async function reload() {
    const since = site.mark();
    await site.fire(main.client, 'location.reload()');
    await mainLoaded(since);
  }

  return { mainLoaded, openRoom, closeOldestRoom, closeAllRooms, reload, rooms, main: () => main };
}

// Room windows, at most six: every third cycle closes the oldest room first
// through its title bar, the others let the seventh evict it.
async function roomCycle(drive, cycle) {
  if (cycle % 3 === 0 && drive.rooms.length) await drive.closeOldestRoom();
  await drive.openRoom(`soak-${cycle}`);
}

async function checkpoint(program, drive, cycle, samples) {
  await drive.closeAllRooms();
  await sleep(REST_MS);
  const roles = await settledFigures(program);
  samples.push({ cycle, roles });
  printCheckpoint(program.kind, cycle, roles);
}

// --- The shell.

async function soakShell() {
  const service = await startNotificationService();
  // Shown as the service's site may notify, as a user who said yes once.
  let folder;
  const since = site.mark();
  const shell = startShell({
    env: service.env,
    // The service's site may notify, as for a user who said yes once; files go to a folder of the run's.
    prepare: (profile) => {
      const data = join(profile.dirs.data, IDENTIFIER);
      mkdirSync(data, { recursive: true });
      writeFileSync(join(data, 'site-permissions'), `allow notifications https://${DOMAIN}\n`);
      folder = join(profile.dirs.home, 'Downloads');
      mkdirSync(folder, { recursive: true });
      writeFileSync(join(profile.dirs.config, 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${folder}"\n`);
    },
  });
  const drive = driver(shell);
  const samples = [];
  let notified = 0;
  let lastDeath = 0;
  const checkpoints = checkpointsOf(CYCLES);
  try {
    await drive.mainLoaded(since);
    await until(() => windowIds(shell.pid).length === 1, 'the main window');

    async function notify(cycle) {
      const title = `Soak ${cycle}`;
      await site.act(drive.main().client, `const shown = new Notification(${JSON.stringify(title)}, { body: 'cycle' });
        shown.onclick = () => site.report('notification-click', { title: ${JSON.stringify(title)} });
        return true`);
      const { id } = await until(() => service.shown().find((n) => n.title === title), `the notification ${title}`);
      notified += 1;
      if (cycle % ACTIVATE_EVERY === 0) {
        const clicked = site.mark();
        service.activate(id);
        await site.waitFor((e) => e.type === 'notification-click' && e.title === title,
          { since: clicked, what: `the page to hear ${title} clicked`, timeout: 60000 });
        service.close(id, 2); // dismissed by the user's click
      } else {
        service.close(id, 1); // expired
      }
    }

    async function download(cycle) {
      const name = `soak-${cycle}.txt`;
      const bytes = downloadBytes(name).length;
      await site.act(drive.main().client, `const link = document.createElement('a');
        link.href = '/download/${name}'; link.download = ''; document.body.appendChild(link); link.click();
        link.remove(); return true`);
      const file = join(folder, name);
      await until(() => existsSync(file) && statSync(file).size === bytes &&
        !readdirSync(folder).some((n) => n.startsWith(`${name}.`)), `the download ${name}`);
      rmSync(file);
    }

    async function death() {
      const wait = lastDeath + CRASH_WINDOW_MS - Date.now();
      if (lastDeath && wait > 0) await sleep(wait);
      // Every web process: a window's may be its own after an earlier death.
      const since = site.mark();
      for (const web of webProcesses(shell)) process.kill(web.pid, 'SIGKILL');
      lastDeath = Date.now();
      // Every window reloads: the main page, and each open room.
      await drive.mainLoaded(since);
      for (const room of drive.rooms) {
        const again = await started(site, shell, room.path, since);
        room.client = again.client;
      }
    }

    log(`shell: ${CYCLES} cycles`);
    const startedAt = Date.now();
    await checkpoint(shell, drive, 0, samples);
    for (let cycle = 1; cycle <= CYCLES; cycle++) {
      await roomCycle(drive, cycle);
      await notify(cycle);
      if (cycle % RELOAD_EVERY === 0) await drive.reload();
      if (cycle % DOWNLOAD_EVERY === 0) await download(cycle);
      if (cycle % DEATH_EVERY === 0) await death();
      if (checkpoints.includes(cycle)) {
        log(`  (${Math.round((Date.now() - startedAt) / 1000)} s)`);
        await checkpoint(shell, drive, cycle, samples);
      }
    }
    if (shell.status()) throw new Error(`the shell ended: ${shell.stderr()}`);
  } catch (err) {
    // What the shell said (a window's web process ended for not answering, say).
    log(`shell's standard error:\n${shell.stderr().split('\n').slice(-20).join('\n')}`);
    throw err;
  } finally {
    await shell.stop();
    service.stop();
  }
  log(`  ${notified} notifications shown`);
  return samples;
}

// --- The floor: the same rooms and reloads.

async function soakFloor() {
  const since = site.mark();
  const floor = startFloor();
  const drive = driver(floor);
  const samples = [];
  const checkpoints = checkpointsOf(FLOOR_CYCLES);
  try {
    await drive.mainLoaded(since);
    await until(() => windowIds(floor.pid).length === 1, 'the main window');
    log(`floor: ${FLOOR_CYCLES} cycles`);
    await checkpoint(floor, drive, 0, samples);
    for (let cycle = 1; cycle <= FLOOR_CYCLES; cycle++) {
      await roomCycle(drive, cycle);
      if (cycle % RELOAD_EVERY === 0) await drive.reload();
      if (checkpoints.includes(cycle)) await checkpoint(floor, drive, cycle, samples);
    }
  } finally {
    await floor.stop();
  }
  return samples;
}

const shellSamples = CYCLES > 0 ? await soakShell() : [];
const floorSamples = FLOOR_CYCLES > 0 ? await soakFloor() : [];
site.close();
log('');
printGrowth('shell', shellSamples);
printGrowth('floor', floorSamples);
process.exit(0);
