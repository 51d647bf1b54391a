// What a page reads of its window being seen: document.visibilityState turns
// hidden while the window is minimised, and visible again once it is restored,
// each time with a visibilitychange event. A window that others cover stays
// visible to its page: the engine defers a hidden page's animation frames and
// its requests for the microphone and camera.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { site, startShellOnScreen, until } from './harness.mjs';
import { activateWindow } from './x11.mjs';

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
  after(() => shell.stop());

  test('hidden while minimised, visible once restored', async () => {
    let since = site.mark();
    spawn('xdotool', ['windowminimize', String(window.id)], { stdio: 'ignore' });
    assert.deepEqual(await nextState(since, 'hidden', 'the page to be hidden'), ['hidden']);
    since = site.mark();
    activateWindow(window.id);
    assert.deepEqual(await nextState(since, 'visible', 'the page to be visible'), ['visible']);
  });
});
