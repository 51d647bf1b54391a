// The service's site cannot be reached when the shell starts: the main window
// opens all the same (on the engine's error page) and the shell keeps running
// until its window is closed.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import net from 'node:net';
import { join } from 'node:path';
import { test } from 'node:test';
import { DOMAIN, closeLikeAUser, startShell, until } from './harness.mjs';

// The site's names lead to an address where a listener notes each attempt and
// drops the connection, as a failing server would.
const DOWN = '127.0.0.2';

test('with the site down at start, the main window opens and the shell runs on', async () => {
  const hosts = join(process.env.SANDBOX_DIR, `hosts-down-${process.pid}`);
  writeFileSync(hosts, `127.0.0.1 localhost\n${DOWN} ${DOMAIN} www.${DOMAIN} chat.${DOMAIN}\n`);
  let attempts = 0;
  let tried;
  const attempted = new Promise((resolve) => { tried = resolve; });
  const down = net.createServer((socket) => {
    attempts += 1;
    socket.destroy();
    tried();
  });
  await new Promise((resolve) => down.listen(443, DOWN, resolve));
  try {
    // The shell alone sees the site's names lead there: its own mount namespace.
    const shell = startShell({ command: ['unshare', '--mount', '--propagation', 'private', 'sh', '-c',
      'mount --bind "$0" /etc/hosts && exec "$1"', hosts] });
    await Promise.race([attempted, shell.exited.then((s) => {
      throw new Error(`the shell ended (${JSON.stringify(s)}): ${shell.stderr()}`);
    })]);
    assert.ok(attempts >= 1);
    await until(async () => (await shell.windows()) === 1, { what: 'the main window' });
    assert.ok(shell.alive(), `the shell ended: ${JSON.stringify(shell.status())} ${shell.stderr()}`);

    // Still serving its window: it closes as asked, and the shell ends cleanly.
    closeLikeAUser(shell.pid);
    const status = await shell.exited;
    assert.deepEqual(status, { code: 0, signal: null }, shell.stderr());
  } finally {
    down.close();
  }
});
