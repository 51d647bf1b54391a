// Start-up by the number of cores: the shell, the floor and `chromium --app`
// in turns, pinned with taskset to 2 and to 4 cores and unpinned, each with its
// timeline (startup_timeline.mjs). A count this machine lacks is left out.
import { execSync } from 'node:child_process';
import { criticalPath, describeTimelines, medianTimeline, timelineOf } from './startup_timeline.mjs';
import { median, spread } from './median.mjs';
import { startChromium, startFloor, startShell } from './programs.mjs';

const KINDS = [['shell', startShell], ['floor', startFloor], ['chromium', startChromium]];
const CORES = [['2', '0-1', 2], ['4', '0-3', 4], ['all', undefined, 0]];

export async function measureStartupByCores(site, rounds, log) {
  const available = Number(execSync('nproc', { encoding: 'utf8' }).trim());
  const results = {};
  for (const [name, pin, count] of CORES) {
    if (count > available) {
      log(`start-up on ${count} cores: not measured, this machine lets this process use ${available}`);
      continue;
    }
    const byKind = Object.fromEntries(KINDS.map(([kind]) => [kind, []]));
    for (let round = 0; round < rounds; round++) {
      const order = KINDS.slice(round % KINDS.length).concat(KINDS.slice(0, round % KINDS.length));
      for (const [kind, start] of order) byKind[kind].push((await timelineOf(site, start, { pin })).timeline);
    }
    const loaded = (kind) => byKind[kind].map((t) => t.loaded);
    results[name] = {
      byKind,
      vsChromium: median(loaded('shell')) / median(loaded('chromium')),
      floorVsChromium: median(loaded('floor')) / median(loaded('chromium')),
    };
    log(`start-up on ${name === 'all' ? `all ${available}` : count} cores, exec to the main page loaded` +
      ` (ms, median and IQR of ${rounds}):`);
    for (const [kind] of KINDS) log(`  ${kind.padEnd(9)} ${spread(loaded(kind))}`);
    log(`  shell / chromium --app ${results[name].vsChromium.toFixed(2)}, floor / chromium --app` +
      ` ${results[name].floorVsChromium.toFixed(2)}`);
    log('  timeline, ms from exec (median and IQR):');
    for (const line of describeTimelines({ shell: byKind.shell, floor: byKind.floor })) log(`  ${line}`);
  }
  return results;
}

// The summary's figures: a ratio per core count, and the unpinned timeline.
export function startupSummary(results) {
  const summary = {};
  for (const [name, result] of Object.entries(results)) summary[`startup_vs_chromium_${name}`] = result.vsChromium;
  const all = results.all;
  if (all) {
    const timeline = {};
    for (const kind of ['shell', 'floor']) {
      const medians = medianTimeline(all.byKind[kind]);
      timeline[kind] = Object.fromEntries(Object.entries(medians).map(([point, at]) => [point, Math.round(at)]));
      timeline[`${kind}_critical_path`] = criticalPath(medians).map(({ point }) => point);
    }
    summary.startup_timeline = timeline;
  }
  return summary;
}
