// A session bus of its own in `dir`, on the sandbox's bus configuration:
// nothing is started on demand, and any user may connect. Resolves with the
// daemon's process and the bus address to hand to clients.
import { spawn } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

export async function startPrivateBus(dir) {
  const config = join(dir, 'bus.xml');
  writeFileSync(config, readFileSync(new URL('../scripts/sandbox-bus.xml', import.meta.url), 'utf8')
    .replace('@BUS@', `unix:path=${join(dir, 'socket')}`));
  const bus = spawn('dbus-daemon', [`--config-file=${config}`, '--nofork', '--print-address=1'],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  const address = await new Promise((resolve, reject) => {
    let text = '';
    bus.stdout.setEncoding('utf8');
    bus.stdout.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.slice(0, text.indexOf('\n')).trim());
    });
    bus.on('exit', () => reject(new Error('dbus-daemon ended early')));
  });
  bus.stdout.destroy();
  return { bus, address };
}
