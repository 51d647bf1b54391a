// The shell against `chromium --app` and the minimal WebKitGTK program, side
// by side in one run on the stand-in site: start-up, memory, IPC, opening a
// room, and the bridge's own cost in WebKitGTK. Prints medians and ratios and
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
import { settledPss } from './processes.mjs';
import { measureFlood, measureIpc, measureRoomOpen } from './latency.mjs';
import { BUILD, roomUrl, startChromium, startMinimal, startShell } from './programs.mjs';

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

// --- Start-up and memory, one program of each kind per round, in turns.
const startup = { shell: [], chromium: [], webkit: [] };
const pss1 = { shell: [], chromium: [], webkit: [] };
const pss7 = { shell: [], chromium: [] };
const starters = { shell: startShell, chromium: startChromium, webkit: startMinimal };
let bridgeRan = true;

async function openSixRooms(program, main) {
  const since = site.mark();
  if (program.kind === 'shell') {
    await site.act(main.client, `for (const room of ${JSON.stringify(SIX_ROOMS)})
      window.electron.send('open-room-window', { url: '/room/' + room });`);
  } else {
    for (const room of SIX_ROOMS) await program.openApp(roomUrl(room));
  }
  await Promise.all(SIX_ROOMS.map((room) => started(site, program, `/room/${room}`, since)));
}

log(`start-up and memory: ${ROUNDS} rounds`);
for (let round = 0; round < ROUNDS; round++) {
  // Each kind goes first in turn, so that none always follows the same one.
  const kinds = ['shell', 'chromium', 'webkit'];
  const order = kinds.slice(round % 3).concat(kinds.slice(0, round % 3));
  for (const kind of order) {
    const since = site.mark();
    const program = starters[kind]();
    try {
      const { load, hello } = await loaded(program, '/desktop', since);
      startup[kind].push(load.at - program.startedAt);
      if (kind === 'shell') bridgeRan &&= hello?.firstLook?.electron === 'object';
      pss1[kind].push((await settledPss(program.pid, program.marks)).mib);
      if (kind !== 'webkit') {
        await openSixRooms(program, load);
        pss7[kind].push((await settledPss(program.pid, program.marks)).mib);
      }
      log(`  round ${round + 1} ${kind}: start ${startup[kind].at(-1)} ms, ${pss1[kind].at(-1).toFixed(0)} MiB` +
        (kind !== 'webkit' ? `, ${pss7[kind].at(-1).toFixed(0)} MiB with seven windows` : ''));
    } finally {
      await program.stop();
    }
  }
}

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
const summary = {
  startup_vs_chromium: ratio(m(startup.shell), m(startup.chromium)),
  startup_vs_webkit: ratio(m(startup.shell), m(startup.webkit)),
  pss_1_vs_chromium: ratio(m(pss1.shell), m(pss1.chromium)),
  pss_7_vs_chromium: ratio(m(pss7.shell), m(pss7.chromium)),
  bridge_ms: bridge.perDocument,
  ipc_ms: m(ipc.batches),
  room_open_vs_webkit: ratio(m(rooms.shell), m(rooms.webkit)),
  flood_call_ms: flood.callMs,
  flood_settle_ms: flood.settleMs,
};

const target = (value, limit) => `${value.toFixed(2)} (target ≤ ${limit}${value <= limit ? ', met' : ', MISSED'})`;
log('');
log(`Start-up, exec to the main page loaded (ms, median and IQR of ${ROUNDS}):`);
log(`  shell     ${spread(startup.shell)}${bridgeRan ? '' : '  (the bridge did NOT run)'}`);
log(`  chromium  ${spread(startup.chromium)}`);
log(`  webkit    ${spread(startup.webkit)}`);
log(`  shell / chromium --app        ${target(summary.startup_vs_chromium, 0.8)}`);
log(`  shell / minimal WebKitGTK     ${target(summary.startup_vs_webkit, 1.0)}`);
log('Total PSS, program and every process it started (MiB):');
log(`  main window   shell ${spread(pss1.shell)}  chromium ${spread(pss1.chromium)}  webkit ${spread(pss1.webkit)}`);
log(`  seven windows shell ${spread(pss7.shell)}  chromium ${spread(pss7.chromium)}`);
log(`  one window,    shell / chromium   ${target(summary.pss_1_vs_chromium, 0.6)}`);
log(`  seven windows, shell / chromium   ${target(summary.pss_7_vs_chromium, 0.5)}`);
log(`  one window,    shell / webkit     ${(m(pss1.shell) / m(pss1.webkit)).toFixed(2)}`);
log('IPC, page call to settled promise (ms):');
log(`  batches of 50 calls, median time per call ${m(ipc.batches).toFixed(3)}` +
  ` (IQR ${quantile(ipc.batches, 0.25).toFixed(3)}–${quantile(ipc.batches, 0.75).toFixed(3)}, n=${ipc.batches.length})`);
log(`  single calls (timer in 1 ms steps) median ${m(ipc.single).toFixed(3)},` +
  ` p99 ${quantile(ipc.single, 0.99).toFixed(3)}, mean ${(ipc.single.reduce((a, b) => a + b, 0) / ipc.single.length).toFixed(3)}`);
log(`  ipc_ms ${target(summary.ipc_ms, 0.3)}`);
log('Opening a room, request to the new page\'s first script (ms):');
log(`  shell "tesk-open-window"      ${spread(rooms.shell, 1)}`);
log(`  minimal window.open           ${spread(rooms.webkit, 1)}`);
log(`  shell / minimal               ${target(summary.room_open_vs_webkit, 1.2)}`);
log(`A burst of 10,000 room requests in one loop, from the loop's end (ms; ${flood.built} room pages loaded):`);
log(`  flood_call_ms    a host call made right after it settles   ${flood.callMs.toFixed(0)}`);
log(`  flood_settle_ms  the last room's page has run its first script ${flood.settleMs.toFixed(0)}`);
log(`The bridge per document in WebKitGTK (${bridge.loads} loads each, ${bridge.bytes} bytes,` +
  ` timer step ${bridge.timerStepMs} ms${bridge.isolated ? '' : ', not isolated'}):`);
log(`  document start to the page's first script's end: bridge ${bridge.startBridge.toFixed(3)},` +
  ` empty ${bridge.startEmpty.toFixed(3)} ms: ${bridge.startCost.toFixed(3)} ms`);
log(`  at DOMContentLoaded: bridge ${bridge.loadedBridge.toFixed(3)}, empty ${bridge.loadedEmpty.toFixed(3)} ms:` +
  ` ${bridge.loadedCost.toFixed(3)} ms`);
log(`  bridge_ms ${target(summary.bridge_ms, 0.3)}`);

const out = join(BUILD, 'bench');
mkdirSync(out, { recursive: true });
writeFileSync(join(out, 'summary.json'), `${JSON.stringify(summary, null, 2)}\n`);
writeFileSync(join(out, 'figures.json'), `${JSON.stringify({ startup, pss1, pss7, ipc, rooms, flood, bridge }, null, 1)}\n`);
log(`\nsummary: ${join(out, 'summary.json')}`);
process.exit(0);
