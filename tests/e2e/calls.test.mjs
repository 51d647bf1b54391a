// Calls: getUserMedia goes through the same prompt (here with the engine's
// mock capture devices), foreign pages get no prompt, and the shell says
// whether this engine can make calls at all exactly when pages see WebRTC.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { answerPrompt, promptsOpen, visitor } from './desktop.mjs';
import { DOMAIN, FOREIGN, site, startShell, until } from './harness.mjs';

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
});
