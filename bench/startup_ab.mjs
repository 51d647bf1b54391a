// Two builds of the shell against each other on start-up, in alternating turns
// in one run (A B B A ...), with both timelines side by side: for deciding
// whether a change to the start-up pays. Runs inside scripts/sandbox:
//
//   scripts/sandbox node bench/startup_ab.mjs --a BUILD_DIR --b BUILD_DIR [--rounds N] [--pin CPUS]
import { parseArgs } from 'node:util';
import { connectSite } from '../demo/control.mjs';
import { bootstrapInterval, median, spread } from './median.mjs';
import { startShell } from './programs.mjs';
import { describeTimelines, timelineOf } from './startup_timeline.mjs';

const { values: opts } = parseArgs({
  options: {
    a: { type: 'string' }, b: { type: 'string' },
    rounds: { type: 'string', default: '10' },
    pin: { type: 'string' },
  },
});
if (!opts.a || !opts.b) {
  console.error('usage: startup_ab.mjs --a BUILD_DIR --b BUILD_DIR [--rounds N] [--pin CPUS]');
  process.exit(2);
}
const site = await connectSite();
const byBuild = { A: [], B: [] };
const builds = { A: opts.a, B: opts.b };
for (let round = 0; round < Number(opts.rounds); round++) {
  for (const name of round % 2 ? ['B', 'A'] : ['A', 'B']) {
    const { timeline } = await timelineOf(site, (options) => startShell({ ...options, build: builds[name] }), { pin: opts.pin });
    byBuild[name].push(timeline);
    console.log(`round ${round + 1} ${name}: ${timeline.loaded.toFixed(0)} ms`);
  }
}
site.close();

const loaded = (name) => byBuild[name].map((t) => t.loaded);
console.log(`\nA ${opts.a}\nB ${opts.b}${opts.pin ? `\npinned to CPUs ${opts.pin}` : ''}`);
console.log(`exec to the main page loaded (ms): A ${spread(loaded('A'))}, B ${spread(loaded('B'))}`);
const [low, high] = bootstrapInterval(loaded('B'), loaded('A'), (b, a) => median(b) - median(a));
console.log(`B - A, difference of medians: ${(median(loaded('B')) - median(loaded('A'))).toFixed(0)} ms` +
  ` (95% bootstrap interval ${low.toFixed(0)}–${high.toFixed(0)})`);
// Each round's pair ran back to back: its difference is less moved by the
// machine's load over the run than the medians are.
const pairs = loaded('B').map((b, i) => b - loaded('A')[i]);
console.log(`pairs: B faster in ${pairs.filter((d) => d < 0).length} of ${pairs.length}, median difference` +
  ` ${median(pairs).toFixed(0)} ms`);
for (const line of describeTimelines(byBuild)) console.log(line);
process.exit(0);
