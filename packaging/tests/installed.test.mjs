// The package as a user gets it: installed with apt in a clean root of its
// release (PACKAGE_ROOT), and started there on the stand-in site. The root
// holds no build tree, so the IPC object proves that the installed program
// found its installed web-process extension.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import { DESKTOP_QUERY, MAIN_PATH, newWindow, nextPage, site, startShellOnScreen } from '../../tests/e2e/harness.mjs';

const ROOT_SCRIPT = new URL('../root', import.meta.url).pathname;
// The sandbox's screen, bus, profiles, names and CA bundle, each at its own
// place in the root.
const IN_ROOT = [ROOT_SCRIPT, 'run', process.env.PACKAGE_ROOT,
  ...['/tmp/.X11-unix', process.env.SANDBOX_DIR, '/etc/hosts', '/etc/ssl/certs/ca-certificates.crt']
    .flatMap((path) => ['--bind', path]),
  '--'];

describe('the installed package', () => {
  let shell;
  let main;
  let window;

  before(async () => {
    ({ shell, main, window } = await startShellOnScreen({ command: IN_ROOT }));
  });

  test('shows the main window on the main page', () => {
    assert.equal(window.title, 'Varnel');
    assert.deepEqual([window.width, window.height], [1280, 850]);
    assert.equal(main.path, MAIN_PATH);
    assert.ok(main.href.endsWith(DESKTOP_QUERY), main.href);
  });

  test('runs the bridge and gives the page the IPC object before its first script', () => {
    assert.deepEqual([main.firstLook.electron, main.firstLook.ipc, main.firstLook.invoke],
      ['object', 'object', 'function']);
  });

  test('opens a room that the page asks for through the IPC object', async () => {
    const known = shell.windows().map((w) => w.id);
    const since = site.mark();
    await main.act("document.getElementById('send-general').click()");
    const room = await nextPage('/room/general', since);
    await newWindow(shell, known, 'the room window');
    assert.equal(room.firstLook.electron, 'object');
    assert.equal(shell.windows().length, 2);
  });
});
