// A chat page left open all day: the shell and `chromium --app` side by side on
// the stand-in site's chat page (one WebSocket, a small message every ten
// seconds), both in each state at once: shown but not focused, minimised, and
// covered by another window. Per process and in all: CPU time in ms per
// minute and wake-ups (context switches) per second, with the threads that
// take them. Merges its figures into build/bench/summary.json. Runs inside
// scripts/sandbox:
//
//   BENCH_IDLE_SECONDS=120 scripts/sandbox node bench/idle.mjs
import { execFile } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { connectSite } from '../demo/control.mjs';
import { CHAT_PATH } from '../demo/chat.mjs';
import { loaded } from './loads.mjs';
import { threadCounters } from './processes.mjs';
import { BUILD, DOMAIN, startChromium, startShell } from './programs.mjs';

const SECONDS = Number(process.env.BENCH_IDLE_SECONDS || 120);
// After a change of state, before measuring: the windows and pages take it in;
// before the first, the programs' own work after start-up ends too.
const SETTLE_MS = 5000;
const STARTED_MS = 30000;
const run = promisify(execFile);
const xdotool = async (...args) => (await run('xdotool', args.map(String))).stdout.trim();
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const log = (line) => console.log(line);

const site = await connectSite();

// The chat page open in `program`, as the site saw it: its client and window.
async function chatOpen(program, since) {
  const open = await Promise.race([
    site.waitFor((e) => e.type === 'chat-open' && e.top, { since, timeout: 60000, what: `${program.kind}: chat` }),
    program.exited.then((s) => { throw new Error(`${program.kind} ended (${JSON.stringify(s)}): ${program.stderr()}`); }),
  ]);
  let window = '';
  for (let tries = 0; !window; tries++) {
    window = (await xdotool('search', '--onlyvisible', '--pid', program.pid).catch(() => '')).split('\n')[0];
    if (!window && tries > 100) throw new Error(`${program.kind}: no window`);
    if (!window) await sleep(100);
  }
  return { client: open.client, window };
}

// The shell opens its main page; the page goes on to the chat, as a user would.
let since = site.mark();
const shell = startShell();
const chromium = startChromium({ url: `https://${DOMAIN}${CHAT_PATH}` });
const programs = [shell, chromium];
// Another program's window: it takes the focus, and later covers the screen.
const other = execFile('xmessage', ['-geometry', '300x80+1600+980', 'elsewhere']);
try {
  const main = (await loaded(site, shell, '/desktop', since)).load;
  since = site.mark();
  await site.fire(main.client, `location.href = '${CHAT_PATH}'`);
  shell.chat = await chatOpen(shell, since);
  chromium.chat = await chatOpen(chromium, 0);
  const otherWindow = (await xdotool('search', '--sync', '--onlyvisible', '--name', '^xmessage$')).split('\n')[0];
  // Side by side, the same size.
  for (const [i, program] of programs.entries()) {
    await xdotool('windowsize', '--sync', program.chat.window, 940, 900);
    await xdotool('windowmove', '--sync', program.chat.window, 20 + i * 960, 40);
  }

  const STATES = {
    shown: async () => {
      await xdotool('windowactivate', '--sync', otherWindow);
    },
    minimised: async () => {
      for (const program of programs) await xdotool('windowminimize', '--sync', program.chat.window);
    },
    covered: async () => {
      for (const program of programs) await xdotool('windowactivate', '--sync', program.chat.window);
      await xdotool('windowsize', '--sync', otherWindow, 1920, 1080);
      await xdotool('windowmove', '--sync', otherWindow, 0, 0);
      await xdotool('windowactivate', '--sync', otherWindow);
    },
  };

  const figures = {};
  log(`idle: the chat page for ${SECONDS} s in each state, both programs at once`);
  await sleep(STARTED_MS);
  for (const [state, enter] of Object.entries(STATES)) {
    await enter();
    await sleep(SETTLE_MS);
    const before = programs.map((p) => threadCounters(p.pid, p.marks));
    await sleep(SECONDS * 1000);
    const after = programs.map((p) => threadCounters(p.pid, p.marks));
    figures[state] = {};
    for (const [i, program] of programs.entries()) {
      const page = await site.act(program.chat.client,
        'return { visibility: document.visibilityState, messages: document.querySelectorAll("#messages li").length };');
      figures[state][program.kind] = { ...usage(before[i], after[i]), page };
    }
  }

  report(figures);
} finally {
  other.kill();
  for (const program of programs) await program.stop();
  site.close();
}
process.exit(0);

// Per process (by role) and per thread name: ms of CPU per minute and wake-ups per second.
function usage(before, after) {
  const processes = {};
  for (const now of after) {
    const then = before.find((p) => p.pid === now.pid)?.threads ?? {};
    const role = processes[now.role] ??= { cpu: 0, wakeups: 0, threads: {} };
    for (const [tid, thread] of Object.entries(now.threads)) {
      const ns = thread.ns - (then[tid]?.ns ?? 0);
      const switches = thread.switches - (then[tid]?.switches ?? 0);
      const named = role.threads[thread.name] ??= { cpu: 0, wakeups: 0 };
      for (const figure of [role, named]) {
        figure.cpu += ns / 1e6 / (SECONDS / 60);
        figure.wakeups += switches / SECONDS;
      }
    }
  }
  const all = Object.values(processes);
  return { cpu: all.reduce((s, p) => s + p.cpu, 0), wakeups: all.reduce((s, p) => s + p.wakeups, 0), processes };
}

function report(figures) {
  const f1 = (n) => n.toFixed(1).padStart(7);
  log('');
  log('Idle with the chat page: CPU ms per minute, wake-ups per second (all processes, then each)');
  const summary = { idle_cpu_ms_per_min: {}, idle_wakeups_per_s: {} };
  for (const [state, kinds] of Object.entries(figures)) {
    log(`  ${state}:`);
    for (const [kind, f] of Object.entries(kinds)) {
      log(`    ${kind.padEnd(10)} ${f1(f.cpu)} ms/min ${f1(f.wakeups)} /s   page ${f.page.visibility},` +
        ` ${f.page.messages} messages`);
      for (const [role, p] of Object.entries(f.processes)) {
        const busy = Object.entries(p.threads).filter(([, t]) => t.wakeups >= 0.05 || t.cpu >= 1)
          .sort(([, a], [, b]) => b.wakeups - a.wakeups)
          .map(([name, t]) => `${name} ${t.cpu.toFixed(1)}/${t.wakeups.toFixed(2)}`);
        log(`      ${role.padEnd(22)} ${f1(p.cpu)} ${f1(p.wakeups)}   ${busy.join(', ')}`);
      }
    }
    const ratio = (name) => kinds.shell[name] / kinds.chromium[name];
    summary.idle_cpu_ms_per_min[state] = { shell: kinds.shell.cpu, chromium: kinds.chromium.cpu, ratio: ratio('cpu') };
    summary.idle_wakeups_per_s[state] = { shell: kinds.shell.wakeups, chromium: kinds.chromium.wakeups,
      ratio: ratio('wakeups') };
    log(`    shell / chromium: CPU ${ratio('cpu').toFixed(2)}, wake-ups ${ratio('wakeups').toFixed(2)}` +
      ' (target ≤ 1, aim 0.33)');
  }
  const out = join(BUILD, 'bench');
  mkdirSync(out, { recursive: true });
  const file = join(out, 'summary.json');
  const kept = existsSync(file) ? JSON.parse(readFileSync(file, 'utf8')) : {};
  writeFileSync(file, `${JSON.stringify({ ...kept, ...summary }, null, 2)}\n`);
  writeFileSync(join(out, 'idle.json'), `${JSON.stringify(figures, null, 1)}\n`);
  log(`\nsummary: ${file}`);
}
