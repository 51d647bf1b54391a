// What each memory and start-up lever is worth, measured side by side on the
// stand-in site: the rendering path (GTK's cairo renderer with WebKit's
// compositing off, against GL), keeping the GL driver out of the shell's own
// process, one shared web process for all windows (related views), and the web
// context's cache model. Runs inside scripts/sandbox:
//
//   scripts/sandbox node bench/levers.mjs [--rounds N]
import { parseArgs } from 'node:util';
import { connectSite } from '../demo/control.mjs';
import { ROOMS } from '../demo/pages.mjs';
import { loaded, started, startedTimes } from './loads.mjs';
import { median, spread } from './median.mjs';
import { settledMemory } from './processes.mjs';
import { startMinimal, startShell } from './programs.mjs';

const { values: opts } = parseArgs({ options: { rounds: { type: 'string', default: '3' } } });
const ROUNDS = Number(opts.rounds);
const SIX_ROOMS = ROOMS.slice(0, 6).map(([id]) => id);
const site = await connectSite();

// Each configuration: how to start it, and how many windows it ends with.
const CONFIGS = [
  // Without a render node the shell chooses cairo and keeps GL out of its
  // process; a GSK_RENDERER of the user's own leaves GL setup to GTK and WebKit.
  ['shell, its own choice (no render node: cairo, no compositing, no GL driver in its process)', () => startShell(), 7],
  ['shell, cairo, no compositing, GL driver loaded (GSK_RENDERER=cairo given)',
    () => startShell({ env: { GSK_RENDERER: 'cairo' } }), 7],
  ['shell, GL renderer and compositing', () => startShell({ env: { GSK_RENDERER: 'ngl' } }), 7],
  ['minimal, engine defaults (GL)', () => startMinimal({ args: ['--windows', '7'] }), 7],
  ['minimal, cairo', () => startMinimal({ args: ['--cairo', '--windows', '7'] }), 7],
  ['minimal, cairo, one shared web process', () => startMinimal({ args: ['--cairo', '--windows', '7', '--related'] }), 7],
  ['minimal, cairo, document-viewer cache', () => startMinimal({ args: ['--cairo', '--windows', '7', '--cache-model', 'viewer'] }), 7],
  ['minimal, cairo, shared process, document-viewer cache',
    () => startMinimal({ args: ['--cairo', '--windows', '7', '--related', '--cache-model', 'viewer'] }), 7],
  ['minimal, cairo, one window', () => startMinimal({ args: ['--cairo'] }), 1],
  ['minimal, cairo, one window, document-viewer cache', () => startMinimal({ args: ['--cairo', '--cache-model', 'viewer'] }), 1],
];

const results = new Map(CONFIGS.map(([name]) => [name, { startup: [], pss1: [], pss: [] }]));
for (let round = 0; round < ROUNDS; round++) {
  for (const [name, start, windows] of CONFIGS) {
    const since = site.mark();
    const program = start();
    const figures = results.get(name);
    try {
      if (program.kind === 'shell') {
        const { load } = await loaded(site, program, '/desktop', since);
        figures.startup.push(load.at - program.startedAt);
        figures.pss1.push((await settledMemory(program.pid)).pss);
        const rooms = site.mark();
        await site.act(load.client, `for (const room of ${JSON.stringify(SIX_ROOMS)})
          window.electron.send('open-room-window', { url: '/room/' + room });`);
        await Promise.all(SIX_ROOMS.map((room) => started(site, program, `/room/${room}`, rooms)));
      } else {
        const loads = await startedTimes(site, program, '/desktop', since, windows);
        figures.startup.push(Math.max(...loads.map((e) => e.at)) - program.startedAt);
      }
      figures.pss.push((await settledMemory(program.pid)).pss);
      console.log(`round ${round + 1}: ${name}: ${figures.startup.at(-1)} ms, ${figures.pss.at(-1).toFixed(0)} MiB`);
    } finally {
      await program.stop();
    }
  }
}
site.close();

console.log('\nStart-up (ms; the shell: to its main page loaded; the minimal program: to every window\'s page started) and total PSS (MiB), medians:');
for (const [name, , windows] of CONFIGS) {
  const f = results.get(name);
  console.log(`  ${name}, ${windows} window${windows > 1 ? 's' : ''}: start ${spread(f.startup)}; PSS ${spread(f.pss)}` +
    (f.pss1.length ? `; main window alone ${median(f.pss1).toFixed(0)} MiB` : ''));
}
process.exit(0);
