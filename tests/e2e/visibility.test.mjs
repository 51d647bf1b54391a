// What a page reads of its window being seen: document.visibilityState turns
// hidden while the window is minimised or other windows cover it whole, and
// visible again once it shows, each time with a visibilitychange event.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { site, startShellOnScreen, until, untilRead } from './harness.mjs';
import { activateWindow, activeWindow, managedWindows, describeWindow } from './x11.mjs';

const others = new Set();

// Another program's window at `geometry` (WxH+X+Y), once it is on screen.
async function otherWindow(geometry) {
  const known = managedWindows();
  const proc = spawn('xmessage', ['-geometry', geometry, 'another program'], { stdio: 'ignore' });
  others.add(proc);
  const window = await until(() => managedWindows().filter((id) => !known.includes(id)).map(describeWindow)
    .find((w) => w?.viewable), { what: `a window at ${geometry}` });
  return {
    ...window,
    close: () => {
      proc.kill();
      others.delete(proc);
      return until(() => !managedWindows().includes(window.id), { what: 'the other window to go' });
    },
  };
}

describe("a page's visibility", () => {
  let shell;
  let main;
  let window;
  const states = (since) => site.all((e) => e.type === 'visibility' && e.client === main.client, since)
    .map((e) => e.state);
  const nextState = async (since, state, what) => {
    await until(() => states(since).includes(state), { what });
    return states(since);
  };

  before(async () => {
    ({ shell, main, window } = await startShellOnScreen());
    assert.equal(await main.act('return document.visibilityState'), 'visible');
  });
  after(() => {
    for (const proc of others) proc.kill();
    return shell.stop();
  });

  test('hidden while minimised, visible once restored', async () => {
    let since = site.mark();
    spawn('xdotool', ['windowminimize', String(window.id)], { stdio: 'ignore' });
    assert.deepEqual(await nextState(since, 'hidden', 'the page to be hidden'), ['hidden']);
    since = site.mark();
    activateWindow(window.id);
    assert.deepEqual(await nextState(since, 'visible', 'the page to be visible'), ['visible']);
  });

  test('hidden while covered whole, not while covered in part; visible again, and focused once active', async () => {
    activateWindow(window.id);
    await until(() => activeWindow() === window.id, { what: 'the shell to be active' });
    await untilRead(() => main.act('return document.hasFocus()'), (focused) => focused, 'the page to have the focus');
    let since = site.mark();
    const part = await otherWindow(`200x100+${window.x + 100}+${window.y + 100}`);
    const whole = await otherWindow(`${window.width + 200}x${window.height + 200}+${window.x - 100}+${window.y - 100}`);
    // Reported in order: the partial cover made no change before it.
    assert.deepEqual(await nextState(since, 'hidden', 'the covered page to be hidden'), ['hidden']);
    since = site.mark();
    await whole.close();
    assert.deepEqual(await nextState(since, 'visible', 'the page to be visible again'), ['visible']);
    await part.close();
    activateWindow(window.id);
    await untilRead(() => main.act('return document.hasFocus()'), (focused) => focused,
      'the page to have the focus again');
  });
});
