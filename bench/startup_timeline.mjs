// The start-up's timeline: when each step of a program's start begins and
// ends, in ms from its exec. The shell and the floor program write their own
// steps (VARNEL_STARTUP_MARKS, platform/os/startup_marks.hpp); the engine's
// processes are dated by their start times in /proc, the page's steps by the
// stand-in site: its request, the page's first script and its load.
import { execSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { loaded as loadedIn } from './loads.mjs';
import { median, quantile } from './median.mjs';
import { processesOf } from './processes.mjs';

// Every point of the timeline, in the order they are listed, with the points
// each waits for: the critical path goes back from the page's load through the
// latest of them.
export const POINTS = [
  ['main', [], 'the process is up: dynamic loading done, main() entered'],
  ['gtk-run', ['main'], 'the program\'s own set-up done, GTK asked to start'],
  ['gtk-ready', ['gtk-run'], 'GTK ready: display open, the application registered'],
  ['web-context', ['gtk-ready'], 'the web context made'],
  ['network-session', ['web-context'], 'the network session made'],
  ['engine-ready', ['network-session'], 'the shell\'s engine set-up done'],
  ['load-requested', ['engine-ready', 'web-context'], 'the view made, its load asked for'],
  ['window-presented', ['load-requested'], 'the window presented'],
  ['spelling', ['window-presented'], 'the spelling dictionaries loaded (the UI process busy till then)'],
  ['network-process-spawned', ['network-session', 'load-requested'], 'the network process forked'],
  ['network-process-exec', ['network-process-spawned'], 'the network process itself started'],
  ['dbus-proxy-spawned', ['load-requested'], 'the web process sandbox\'s D-Bus proxy started'],
  ['web-process-spawned', ['dbus-proxy-spawned', 'load-requested'], 'the web process forked (its sandbox)'],
  ['web-process-exec', ['web-process-spawned'], 'the web process itself started'],
  ['web-process-ready', ['web-process-exec'], 'the web process loaded the shell\'s extension'],
  ['request', ['web-process-ready', 'web-process-exec', 'network-process-exec', 'spelling'], 'the page\'s request at the site'],
  ['load-committed', ['request'], 'the response\'s first bytes in, the load committed'],
  ['first-script', ['load-committed', 'request'], 'the page\'s first script ran'],
  ['load-finished', ['first-script'], 'the engine says the load finished'],
  ['loaded', ['load-finished', 'first-script'], 'the page says it is loaded and painted'],
];

const clockTicks = Number(execSync('getconf CLK_TCK', { encoding: 'utf8' }).trim());

// When each process started, in ms since the epoch (to a clock tick, 10 ms).
function startTimes(pids) {
  const uptime = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]);
  const boot = Date.now() - uptime * 1000;
  const times = new Map();
  for (const pid of pids) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      times.set(pid, boot + (Number(fields[19]) * 1000) / clockTicks);
    } catch { /* ended */ }
  }
  return times;
}

// The engine's processes: each one's first process (the sandbox's wrapper, if
// any) and the process itself.
function engineProcesses(program) {
  const processes = processesOf(program.pid).filter((p) => p.pid !== program.pid);
  const times = startTimes(processes.map((p) => p.pid));
  const points = {};
  for (const [name, executable] of [['network-process', 'WebKitNetworkProcess'], ['web-process', 'WebKitWebProcess']]) {
    const all = processes.filter((p) => p.cmdline.includes(executable) && times.has(p.pid));
    const own = all.filter((p) => p.cmdline.split(' ')[0].endsWith(executable));
    if (!all.length) continue;
    points[`${name}-spawned`] = Math.min(...all.map((p) => times.get(p.pid)));
    if (own.length) points[`${name}-exec`] = Math.min(...own.map((p) => times.get(p.pid)));
  }
  const proxies = processes.filter((p) => p.cmdline.split(' ')[0].endsWith('xdg-dbus-proxy') && times.has(p.pid));
  if (proxies.length) points['dbus-proxy-spawned'] = Math.min(...proxies.map((p) => times.get(p.pid)));
  return points;
}

function readMarks(file) {
  let text = '';
  try {
    text = readFileSync(file, 'utf8');
  } catch { /* the program wrote none */ }
  const marks = {};
  for (const line of text.split('\n')) {
    const [step, at] = line.split(' ');
    if (step && !(step in marks)) marks[step] = Number(at);
  }
  return marks;
}

let runs = 0;

// Starts one program by `start(options)`, waits for its main page, and returns
// its timeline in ms from the exec (`loaded` is the start-up's figure).
export async function timelineOf(site, start, options = {}) {
  const file = join(process.env.SANDBOX_DIR, `startup-marks-${process.pid}-${++runs}`);
  const since = site.mark();
  const program = start({ ...options, env: { VARNEL_STARTUP_MARKS: file } });
  try {
    const { load, hello } = await loadedIn(site, program, '/desktop', since);
    const request = site.events.slice(since).find((e) => e.type === 'request' && e.path === '/desktop');
    const absolute = {
      ...readMarks(file), ...engineProcesses(program),
      request: request?.at, 'first-script': hello?.firstLook?.at, loaded: load.at,
    };
    const timeline = {};
    for (const [point, at] of Object.entries(absolute)) if (at !== undefined) timeline[point] = at - program.startedAt;
    return { timeline, program, load, hello };
  } finally {
    await program.stop();
  }
}

// Medians of each point over rounds.
export function medianTimeline(timelines) {
  const result = {};
  for (const [point] of POINTS) {
    const values = timelines.map((t) => t[point]).filter((v) => v !== undefined);
    if (values.length) result[point] = median(values);
  }
  return result;
}

// From the page's load back to the exec, each step's latest point waited for.
export function criticalPath(timeline) {
  const waits = Object.fromEntries(POINTS.map(([point, before]) => [point, before]));
  const path = [];
  for (let point = 'loaded'; point;) {
    path.unshift(point);
    const before = (waits[point] || []).filter((p) => timeline[p] !== undefined && timeline[p] <= timeline[point]);
    point = before.sort((a, b) => timeline[b] - timeline[a])[0];
  }
  return path.map((point, i) => ({ point, at: timeline[point], took: timeline[point] - (i ? timeline[path[i - 1]] : 0) }));
}

// A table of the kinds' median timelines side by side, with the quartiles, and
// each kind's critical path.
export function describeTimelines(byKind) {
  const lines = [];
  const kinds = Object.keys(byKind);
  const f = (v) => (v === undefined ? '—' : v.toFixed(0));
  lines.push(`  ${'step'.padEnd(26)}${kinds.map((k) => k.padStart(20)).join('')}   what`);
  for (const [point, , what] of POINTS) {
    const cells = kinds.map((kind) => {
      const values = byKind[kind].map((t) => t[point]).filter((v) => v !== undefined);
      if (!values.length) return '—'.padStart(20);
      return `${f(median(values))} (${f(quantile(values, 0.25))}–${f(quantile(values, 0.75))})`.padStart(20);
    });
    if (cells.some((c) => c.trim() !== '—')) lines.push(`  ${point.padEnd(26)}${cells.join('')}   ${what}`);
  }
  for (const kind of kinds) {
    const path = criticalPath(medianTimeline(byKind[kind]));
    lines.push(`  critical path, ${kind}: ${path.map(({ point, took }) => `${point} +${f(took)}`).join(' → ')}`);
  }
  return lines;
}
