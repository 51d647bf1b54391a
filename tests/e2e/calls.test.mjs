// Calls: getUserMedia and getDisplayMedia go through the same prompt (here
// with the engine's mock capture devices), foreign pages get no prompt, and
// the shell says whether this engine can make calls at all exactly when pages
// see WebRTC.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { answerPrompt, clickIn, IDENTIFIER, promptsOpen, visitor } from './desktop.mjs';
import { DOMAIN, FOREIGN, newProfile, nextPage, site, startShell, until } from './harness.mjs';

// Clicks the page's share-screen button (the engine shares the screen only on
// a user's click); resolves with what the page got: its tracks' kinds or the
// error's name.
async function shareScreen(shell, page, inFrame) {
  const since = site.mark();
  await clickIn(shell.windows()[0], page, '#share-screen', inFrame);
  const { kinds, error } = await site.waitFor((e) => e.type === 'screen-share' && e.client === page.client,
    { since, what: `screen sharing in ${page.href}` });
  return kinds ?? error;
}

// What the Permissions API says of screen sharing: WebKitGTK 2.50 refuses the
// query itself, before the shell is asked.
const displayCaptureState = (page) => page.act(`try {
    return (await navigator.permissions.query({ name: 'display-capture' })).state;
  } catch (err) { return err.name; }`);

describe('calls', () => {
  test('an allowed service page gets audio and video; frames and foreign pages are refused without a prompt', async () => {
    const shell = startShell({ env: { VARNEL_MOCK_CAPTURE_DEVICES: '1' } });
    try {
      const since = site.mark();
      const go = visitor(await shell.mainPage());
      const { page } = await go(`https://${DOMAIN}/capabilities`);
      const seen = await site.waitFor((e) => e.type === 'capabilities' && e.client === page.client, { since });

      const captured = page.act('return await capture()');
      assert.equal(await answerPrompt(shell, 'Allow'), `Allow https://${DOMAIN} to use your microphone and camera?`);
      assert.deepEqual(await captured, ['audio', 'video']);
      assert.deepEqual(await page.act('return await capture()'), ['audio', 'video'], 'asked once');

      // Frames in an allowed page, the service's own included, get no devices.
      const { frames } = await go(`https://${DOMAIN}/capabilities?frames=1`, 2);
      for (const host of [`chat.${DOMAIN}`, FOREIGN]) {
        assert.equal(await frames[host].act('return await capture()'), 'NotAllowedError', host);
      }

      const foreign = await go(`https://${FOREIGN}/capabilities`);
      assert.equal(await foreign.page.act('return await capture()'), 'NotAllowedError');
      assert.equal(promptsOpen(shell), 0);

      // Said once, after the first page: no claim of calls the engine cannot make.
      const unavailable = /calls unavailable/;
      if (seen.webrtc) {
        assert.doesNotMatch(shell.stderr(), unavailable);
      } else {
        await until(() => unavailable.test(shell.stderr()), { what: 'the shell to say calls are unavailable' });
      }
    } finally {
      await shell.stop();
    }
  });

  test("two shells on one profile: the latest answer holds in both, whichever shell was asked", async () => {
    const profile = newProfile();
    const env = { VARNEL_MOCK_CAPTURE_DEVICES: '1' };
    const first = startShell({ profile, env });
    let second;
    try {
      // Both are asked before either answer is given; the second shell's comes last.
      const { page } = await visitor(await first.mainPage())(`https://${DOMAIN}/capabilities`);
      const allowed = page.act('return await capture()', { timeout: 120000 }); // until answered below
      await until(() => promptsOpen(first), { what: "the first shell's prompt" });
      second = startShell({ profile, env });
      const other = await visitor(await second.mainPage())(`https://${DOMAIN}/capabilities`);
      const refused = other.page.act('return await capture()', { timeout: 120000 });
      await until(() => promptsOpen(second), { what: "the second shell's prompt" });
      await answerPrompt(first, 'Allow');
      assert.deepEqual(await allowed, ['audio', 'video']);
      await answerPrompt(second, 'Deny');
      assert.equal(await refused, 'NotAllowedError');
      const file = readFileSync(join(profile.dirs.data, IDENTIFIER, 'site-permissions'), 'utf8');
      assert.match(file, new RegExp(`^deny microphone https://${DOMAIN.replaceAll('.', '\\.')}$`, 'm'));

      // A new room of the first shell, and its page there, hear the second's "no" without a prompt.
      const since = site.mark();
      await page.act("window.electron.send('open-room-window', { url: '/capabilities' }); return true");
      const room = await nextPage('/capabilities', since, 'the new room');
      assert.equal(await room.act('return await capture()'), 'NotAllowedError');
      const state = await page.act("return (await navigator.permissions.query({ name: 'camera' })).state");
      assert.equal(state, 'denied');
      assert.equal(promptsOpen(first), 0);
    } finally {
      await second?.stop();
      await first.stop();
    }
  });

  test('screen sharing is asked each time, of the service page only, whatever the file says', async () => {
    const profile = newProfile();
    // Earlier answers for the site, and a line that would grant the screen
    // silently: none of them decides.
    const data = join(profile.dirs.data, IDENTIFIER);
    mkdirSync(data, { recursive: true });
    const file = join(data, 'site-permissions');
    const answers = ['camera', 'microphone', 'display-capture'].map((name) => `allow ${name} https://${DOMAIN}\n`)
      .join('');
    writeFileSync(file, answers);
    const shell = startShell({ profile, env: { VARNEL_MOCK_CAPTURE_DEVICES: '1' } });
    try {
      const go = visitor(await shell.mainPage());
      const { page } = await go(`https://${DOMAIN}/capabilities`);
      const question = `Allow https://${DOMAIN} to share your screen?`;
      for (const [answer, got] of [['Allow', ['video']], ['Deny', 'NotAllowedError'], ['Allow', ['video']]]) {
        const shared = shareScreen(shell, page);
        assert.equal(await answerPrompt(shell, answer), question, answer);
        assert.deepEqual(await shared, got, answer);
      }
      assert.equal(readFileSync(file, 'utf8'), answers, 'no answer kept');
      assert.ok(['prompt', 'NotSupportedError'].includes(await displayCaptureState(page)));

      const { page: top, frames } = await go(`https://${DOMAIN}/capabilities?frames=1`, 2);
      const inFrame = { [`chat.${DOMAIN}`]: '#service-frame', [FOREIGN]: '#foreign-frame' };
      for (const [host, frame] of Object.entries(inFrame)) {
        assert.equal(await shareScreen(shell, frames[host], { top, frame }), 'NotAllowedError', host);
      }
      const foreign = await go(`https://${FOREIGN}/capabilities`);
      assert.equal(await shareScreen(shell, foreign.page), 'NotAllowedError');
      assert.ok(['denied', 'NotSupportedError'].includes(await displayCaptureState(foreign.page)));
      assert.equal(promptsOpen(shell), 0);
    } finally {
      await shell.stop();
    }
  });
});
