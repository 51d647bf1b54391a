// The IPC round trip and opening a room alone, as `bench/compare.mjs` measures
// them, for working on either without the whole comparison:
//
//   scripts/sandbox node bench/latency_only.mjs [--ipc-calls N] [--room-trials N] [--repeat N]
//
// Each repeat starts fresh shells; the figures are printed per repeat.
import { parseArgs } from 'node:util';
import { connectSite } from '../demo/control.mjs';
import { measureIpc, measureRoomOpen } from './latency.mjs';
import { median, quantile, spread } from './median.mjs';

const { values: opts } = parseArgs({
  options: {
    'ipc-calls': { type: 'string', default: '2000' },
    'room-trials': { type: 'string', default: '10' },
    repeat: { type: 'string', default: '1' },
  },
});
const site = await connectSite();
for (let r = 0; r < Number(opts.repeat); r++) {
  const ipc = await measureIpc(site, Number(opts['ipc-calls']));
  const { opens, bridgeRan } = await measureRoomOpen(site, Number(opts['room-trials']));
  console.log(`run ${r + 1}: ipc per call ${median(ipc.batches).toFixed(3)} ms` +
    ` (IQR ${quantile(ipc.batches, 0.25).toFixed(3)}–${quantile(ipc.batches, 0.75).toFixed(3)});` +
    ` room shell ${spread(opens.shell, 1)}, minimal ${spread(opens.webkit, 1)},` +
    ` ratio ${(median(opens.shell) / median(opens.webkit)).toFixed(2)}${bridgeRan ? '' : ' (the bridge did NOT run)'}`);
}
site.close();
process.exit(0);
