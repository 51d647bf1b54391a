// Under Wayland too, only the user moves the keyboard focus away from another
// program. The sandbox's sway focuses a window on a visible workspace for any
// activation token it is handed, so a token that names no press of the
// user's would take the focus from the program they are typing in.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { after, before, describe, test } from 'node:test';
import { nextPage, newWindow, site, startShell, until } from '../harness.mjs';
import { focusedWindow } from '../wayland.mjs';

// The pid of each window that sway gives the focus, in turn, from now on.
function focusChanges() {
  const proc = spawn('swaymsg', ['-r', '-t', 'subscribe', '-m', '["window"]'], { stdio: ['ignore', 'pipe', 'ignore'] });
  const pids = [];
  createInterface({ input: proc.stdout }).on('line', (line) => {
    const event = JSON.parse(line);
    if (event.change === 'focus') pids.push(event.container.pid);
  });
  return { pids, stop: () => proc.kill() };
}

describe('with another program in front (sway)', () => {
  let shell;
  let main;
  let room;
  let other;
  let changes;

  before(async () => {
    shell = startShell();
    main = await shell.mainPage();
    const window = await until(() => shell.windows().find((w) => w.viewable), { what: 'the main window' });
    const since = site.mark();
    await main.act("document.getElementById('open-general').click()");
    room = await nextPage('/room/general', since);
    await newWindow(shell, [window.id], 'the room');
    // A new window takes the focus once mapped; the other program comes after.
    other = spawn('zenity', ['--info', '--text', 'typing here'], { stdio: 'ignore' });
    await until(() => focusedWindow()?.pid === other.pid, { what: 'the other program to have the focus' });
    changes = focusChanges();
  });
  after(() => {
    changes?.stop();
    other?.kill();
    return shell?.stop();
  });

  // Each call is followed by one more round trip, by which time the shell has
  // taken its step for the first.
  const asks = [
    ['the main page calls window.focus', () => main, "await window.__VARNEL_IPC__.invoke('window.focus', {})"],
    ['a room sends flash-window', () => room, "window.electron.send('flash-window')"],
  ];
  for (const [name, page, code] of asks) {
    test(`${name}: the focus stays with the other program`, async () => {
      await page().act(code);
      await page().act("await window.__VARNEL_IPC__.invoke('window.unmaximize', {})");
      assert.equal(focusedWindow()?.pid, other.pid);
    });
  }

  test('no window of the shell had the focus meanwhile', () => {
    assert.deepEqual(changes.pids.filter((pid) => pid !== other.pid), []);
  });
});
