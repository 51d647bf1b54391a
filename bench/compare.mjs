// The shell against `chromium --app` and the minimal WebKitGTK program, with
// the engine's defaults and on the shell's own rendering path (the floor),
// side by side in one run on the stand-in site: start-up (by the number of
// cores, with its timeline), memory, IPC against
// a bare round trip, opening a room, and the bridge's own cost in WebKitGTK. Prints medians and ratios and
// writes build/bench/summary.json. Runs inside scripts/sandbox:
//
//   scripts/sandbox node bench/compare.mjs [--rounds N] [--ipc-calls N] [--room-trials N] [--bridge-loads N]
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { connectSite } from '../demo/control.mjs';
import { ROOMS } from '../demo/pages.mjs';
import { measureBridge } from './bridge_webkit.mjs';
import { loaded as loadedIn, started } from './loads.mjs';
import { median, quantile, spread } from './median.mjs';
import { settledMemory } from './processes.mjs';
import { measureStartupByCores, startupSummary } from './startup_cores.mjs';
import { measureFlood, measureIpc, measureRoomOpen } from './latency.mjs';
import { BUILD, roomUrl, startChromium, startFloor, startMinimal, startShell } from './programs.mjs';

const { values: opts } = parseArgs({
  options: {
    rounds: { type: 'string', default: process.env.BENCH_ROUNDS || '5' },
    'ipc-calls': { type: 'string', default: '2000' },
    'room-trials': { type: 'string', default: '10' },
    'bridge-loads': { type: 'string', default: '200' },
  },
});
const ROUNDS = Number(opts.rounds);
const SIX_ROOMS = ROOMS.slice(0, 6).map(([id]) => id);
const site = await connectSite();

const log = (line) => console.log(line);
const ratio = (a, b) => a / b;

const loaded = (program, path, since) => loadedIn(site, program, path, since);

// --- Start-up and memory, one program of each kind per round, in turns: the
// shell, the minimal program on the shell's path (the floor) and with the
// engine's defaults, and Chromium.
const KINDS = ['shell', 'floor', 'webkit', 'chromium'];
const SEVEN = ['shell', 'floor', 'chromium']; // the default-settings program stays at one window
const perKind = () => Object.fromEntries(KINDS.map((kind) => [kind, []]));
const startup = perKind();
const mem1 = perKind();
const mem7 = perKind();
const starters = { shell: startShell, floor: startFloor, webkit: startMinimal, chromium: startChromium };
let bridgeRan = true;

// Totals and each role's sum (two sandbox wrappers are one role), in MiB.
function memorySample(program) {
  return settledMemory(program.pid, program.marks).then(({ pss, uss, rss, parts }) => {
    const roles = {};
    for (const p of parts) {
      const role = roles[p.role] ??= { pss: 0, uss: 0, rss: 0, count: 0 };
      for (const field of ['pss', 'uss', 'rss']) role[field] += p[field] / 1024;
      role.count += 1;
    }
    return { pss, uss, rss, roles };
  });
}

async function openSixRooms(program, main) {
  const since = site.mark();
  if (program.kind === 'shell') {
    await site.act(main.client, `for (const room of ${JSON.stringify(SIX_ROOMS)})
      window.electron.send('open-room-window', { url: '/room/' + room });`);
  } else if (program.kind === 'floor') {
    await site.act(main.client, `for (const room of ${JSON.stringify(SIX_ROOMS)}) window.open('/room/' + room);`);
  } else {
    for (const room of SIX_ROOMS) await program.openApp(roomUrl(room));
  }
  await Promise.all(SIX_ROOMS.map((room) => started(site, program, `/room/${room}`, since)));
}

log(`start-up and memory: ${ROUNDS} rounds`);
for (let round = 0; round < ROUNDS; round++) {
  // Each kind goes first in turn, so that none always follows the same one.
  const order = KINDS.slice(round % KINDS.length).concat(KINDS.slice(0, round % KINDS.length));
  for (const kind of order) {
    const since = site.mark();
    const program = starters[kind]();
    try {
      const { load, hello } = await loaded(program, '/desktop', since);
      startup[kind].push(load.at - program.startedAt);
      if (kind === 'shell') bridgeRan &&= hello?.firstLook?.electron === 'object';
      mem1[kind].push(await memorySample(program));
      if (SEVEN.includes(kind)) {
        await openSixRooms(program, load);
        mem7[kind].push(await memorySample(program));
      }
      const mib = (m) => `${m.pss.toFixed(0)}/${m.uss.toFixed(0)}/${m.rss.toFixed(0)}`;
      log(`  round ${round + 1} ${kind}: start ${startup[kind].at(-1)} ms, PSS/USS/RSS ${mib(mem1[kind].at(-1))} MiB` +
        (SEVEN.includes(kind) ? `, ${mib(mem7[kind].at(-1))} MiB with seven windows` : ''));
    } finally {
      await program.stop();
    }
  }
}

const byCores = await measureStartupByCores(site, ROUNDS, log);

log('IPC round trip');
const ipc = await measureIpc(site, Number(opts['ipc-calls']));
log('opening a room');
const { opens: rooms, bridgeRan: roomBridgeRan } = await measureRoomOpen(site, Number(opts['room-trials']));
bridgeRan &&= roomBridgeRan;
log('a burst of 10,000 room requests');
const flood = await measureFlood(site, 10000);
log('the bridge in WebKitGTK');
const bridge = await measureBridge({ loads: Number(opts['bridge-loads']) });
site.close();

// --- Figures.
const m = (values) => median(values);
const field = (samples, name) => samples.map((sample) => sample[name]);
const memoryRatio = (samples, name, of, against) => ratio(m(field(samples[of], name)), m(field(samples[against], name)));
const summary = {
  startup_vs_chromium: ratio(m(startup.shell), m(startup.chromium)),
  startup_vs_webkit: ratio(m(startup.shell), m(startup.webkit)),
  startup_vs_floor: ratio(m(startup.shell), m(startup.floor)),
  pss_1_vs_chromium: memoryRatio(mem1, 'pss', 'shell', 'chromium'),
  pss_7_vs_chromium: memoryRatio(mem7, 'pss', 'shell', 'chromium'),
  pss_1_vs_floor: memoryRatio(mem1, 'pss', 'shell', 'floor'),
  pss_7_vs_floor: memoryRatio(mem7, 'pss', 'shell', 'floor'),
  rss_1_vs_floor: memoryRatio(mem1, 'rss', 'shell', 'floor'),
  rss_7_vs_floor: memoryRatio(mem7, 'rss', 'shell', 'floor'),
  bridge_ms: bridge.perDocument,
  bridge_ms_interval: bridge.interval,
  ipc_ms: m(ipc.batches),
  ipc_vs_floor: ratio(m(ipc.batches), m(ipc.floor)),
  room_open_vs_webkit: ratio(m(rooms.shell), m(rooms.webkit)),
  room_open_vs_floor: ratio(m(rooms.shell), m(rooms.floor)),
  flood_call_ms: flood.callMs,
  flood_settle_ms: flood.settleMs,
  ...startupSummary(byCores),
};

const target = (value, limit) => `${value.toFixed(2)} (target ≤ ${limit}${value <= limit ? ', met' : ', MISSED'})`;
const NAMES = { shell: 'shell', floor: 'floor (minimal, shell\'s path)', webkit: 'minimal, engine defaults',
  chromium: 'chromium --app' };
const named = (kind) => NAMES[kind].padEnd(30);
log('');
log(`Start-up, exec to the main page loaded (ms, median and IQR of ${ROUNDS}):`);
for (const kind of KINDS) log(`  ${named(kind)} ${spread(startup[kind])}${kind === 'shell' && !bridgeRan ? '  (the bridge did NOT run)' : ''}`);
log(`  shell / chromium --app          ${target(summary.startup_vs_chromium, 0.8)}`);
log(`  shell / minimal, engine defaults ${target(summary.startup_vs_webkit, 1.0)}`);
log(`  shell / floor                   ${target(summary.startup_vs_floor, 1.05)}`);
for (const [windows, samples, kinds] of [['one window', mem1, KINDS], ['seven windows', mem7, SEVEN]]) {
  log(`Memory with ${windows}, program and every process it started (MiB, median and IQR):`);
  for (const kind of kinds) {
    log(`  ${named(kind)} PSS ${spread(field(samples[kind], 'pss'))}  USS ${spread(field(samples[kind], 'uss'))}` +
      `  RSS ${spread(field(samples[kind], 'rss'))}`);
    // Each process's medians: where a program's figure goes.
    const roles = [...new Set(samples[kind].flatMap((sample) => Object.keys(sample.roles)))];
    for (const role of roles) {
      const of = (name) => m(samples[kind].map((sample) => sample.roles[role]?.[name] ?? 0)).toFixed(1);
      log(`      ${role.padEnd(24)} ×${of('count').replace('.0', '')}  PSS ${of('pss')}  USS ${of('uss')}  RSS ${of('rss')}`);
    }
  }
}
// PSS splits a page of the engine's libraries with every process on the
// machine that maps it, and USS counts it only while no other process does:
// both drop while other WebKit programs run. RSS does not.
log('  The ratios to the floor are read on RSS, which other programs on the machine do not move');
log('  (PSS and USS drop by tens of MiB while another WebKit program maps the same libraries).');
log(`  one window,    shell / floor   RSS ${target(summary.rss_1_vs_floor, 1.05)}, PSS ${summary.pss_1_vs_floor.toFixed(2)}`);
log(`  seven windows, shell / floor   RSS ${target(summary.rss_7_vs_floor, 1.05)}, PSS ${summary.pss_7_vs_floor.toFixed(2)}`);
log(`  one window,    shell / chromium   PSS ${target(summary.pss_1_vs_chromium, 0.6)}`);
log(`  seven windows, shell / chromium   PSS ${target(summary.pss_7_vs_chromium, 0.5)}`);
log('IPC, page call to settled promise (ms):');
log(`  batches of 50 calls, median time per call: shell ${m(ipc.batches).toFixed(3)}` +
  ` (IQR ${quantile(ipc.batches, 0.25).toFixed(3)}–${quantile(ipc.batches, 0.75).toFixed(3)}, n=${ipc.batches.length}),` +
  ` bare round trip ${m(ipc.floor).toFixed(3)} (IQR ${quantile(ipc.floor, 0.25).toFixed(3)}–${quantile(ipc.floor, 0.75).toFixed(3)})`);
log(`  single calls (timer in 1 ms steps) median ${m(ipc.single).toFixed(3)},` +
  ` p99 ${quantile(ipc.single, 0.99).toFixed(3)}, mean ${(ipc.single.reduce((a, b) => a + b, 0) / ipc.single.length).toFixed(3)}`);
log(`  ipc_ms ${target(summary.ipc_ms, 0.3)}`);
log(`  shell / bare round trip   ${target(summary.ipc_vs_floor, 1.1)}`);
log('Opening a room, request to the new page\'s first script (ms):');
log(`  shell "tesk-open-window"               ${spread(rooms.shell, 1)}`);
log(`  floor window.open                      ${spread(rooms.floor, 1)}`);
log(`  minimal, engine defaults, window.open  ${spread(rooms.webkit, 1)}`);
log(`  shell / floor                          ${target(summary.room_open_vs_floor, 1.0)}`);
log(`  shell / minimal, engine defaults       ${target(summary.room_open_vs_webkit, 1.2)}`);
log(`A burst of 10,000 room requests in one loop, from the loop's end (ms; ${flood.built} room pages loaded):`);
log(`  flood_call_ms    a host call made right after it settles   ${flood.callMs.toFixed(0)}`);
log(`  flood_settle_ms  the last room's page has run its first script ${flood.settleMs.toFixed(0)}`);
log(`The bridge per document in WebKitGTK (${bridge.loads} loads each, ${bridge.bytes} bytes,` +
  ` timer step ${bridge.timerStepMs} ms${bridge.isolated ? '' : ', not isolated'}):`);
log(`  document start to the page's first script's end: bridge ${bridge.startBridge.toFixed(3)},` +
  ` empty ${bridge.startEmpty.toFixed(3)} ms: ${bridge.startCost.toFixed(3)} ms`);
log(`  at DOMContentLoaded: bridge ${bridge.loadedBridge.toFixed(3)}, empty ${bridge.loadedEmpty.toFixed(3)} ms:` +
  ` ${bridge.loadedCost.toFixed(3)} ms`);
log(`  bridge_ms ${target(summary.bridge_ms, 0.3)}; 95% bootstrap interval of the difference of medians` +
  ` ${bridge.interval[0].toFixed(3)}–${bridge.interval[1].toFixed(3)} ms`);

const out = join(BUILD, 'bench');
mkdirSync(out, { recursive: true });
writeFileSync(join(out, 'summary.json'), `${JSON.stringify(summary, null, 2)}\n`);
writeFileSync(join(out, 'figures.json'), `${JSON.stringify({ startup, startupByCores: byCores, mem1, mem7, ipc, rooms, flood, bridge }, null, 1)}\n`);
log(`\nsummary: ${join(out, 'summary.json')}`);
process.exit(0);
