// The IPC round trip and opening a room alone, as `bench/compare.mjs` measures
// them, for working on either without the whole comparison:
//
//   scripts/sandbox node bench/latency_only.mjs [--ipc-calls N] [--room-trials N] [--repeat N] [--against BUILD]
//
// Each repeat starts fresh shells and prints its figures. `--against` names a
// second build tree (its `varnel` and `web-extension/`), measured in turns
// with this one, so that both see the same load on a shared machine.
import { parseArgs } from 'node:util';
import { connectSite } from '../demo/control.mjs';
import { measureIpc, measureRoomOpen } from './latency.mjs';
import { median, quantile, spread } from './median.mjs';
import { BUILD } from './programs.mjs';

const { values: opts } = parseArgs({
  options: {
    'ipc-calls': { type: 'string', default: '2000' },
    'room-trials': { type: 'string', default: '10' },
    repeat: { type: 'string', default: '1' },
    against: { type: 'string' },
  },
});
const builds = opts.against ? [BUILD, opts.against] : [BUILD];
const site = await connectSite();
const all = new Map(builds.map((build) => [build, { ipc: [], bare: [], shell: [], floor: [], webkit: [] }]));
for (let r = 0; r < Number(opts.repeat); r++) {
  for (const build of r % 2 ? [...builds].reverse() : builds) {
    const ipc = await measureIpc(site, Number(opts['ipc-calls']), { build });
    const { opens, bridgeRan } = await measureRoomOpen(site, Number(opts['room-trials']), { build });
    const kept = all.get(build);
    kept.ipc.push(...ipc.batches);
    kept.bare.push(...ipc.floor);
    for (const kind of ['shell', 'floor', 'webkit']) kept[kind].push(...opens[kind]);
    console.log(`run ${r + 1} ${build}: ipc per call ${median(ipc.batches).toFixed(3)} ms` +
      ` (IQR ${quantile(ipc.batches, 0.25).toFixed(3)}–${quantile(ipc.batches, 0.75).toFixed(3)}),` +
      ` bare round trip ${median(ipc.floor).toFixed(3)} ms, ratio ${(median(ipc.batches) / median(ipc.floor)).toFixed(2)};` +
      ` room shell ${spread(opens.shell, 1)}, floor ${spread(opens.floor, 1)}, minimal ${spread(opens.webkit, 1)},` +
      ` shell / floor ${(median(opens.shell) / median(opens.floor)).toFixed(2)}${bridgeRan ? '' : ' (the bridge did NOT run)'}`);
  }
}
for (const [build, kept] of all) {
  console.log(`all runs ${build}: ipc per call ${median(kept.ipc).toFixed(3)} ms,` +
    ` bare round trip ${median(kept.bare).toFixed(3)} ms, ratio ${(median(kept.ipc) / median(kept.bare)).toFixed(2)};` +
    ` room shell ${spread(kept.shell, 1)}, floor ${spread(kept.floor, 1)}, minimal ${spread(kept.webkit, 1)},` +
    ` shell / floor ${(median(kept.shell) / median(kept.floor)).toFixed(2)}`);
}
site.close();
process.exit(0);
