// Under headless weston, which offers its clients no seat at all (a machine
// without input devices): windows open and close without a word on the
// standard error stream about the missing keyboard.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { nextPage, site, startShell } from '../harness.mjs';

describe('under weston with no seat', () => {
  test('windows open and close, and nothing critical is logged', async () => {
    const shell = startShell();
    const main = await shell.mainPage();
    await site.waitFor((e) => e.type === 'load' && e.client === main.client, { since: shell.since, what: 'the main page to load' });
    for (const room of ['general', 'design']) {
      const since = site.mark();
      await main.act(`window.electron.send('open-room-window', { url: '/room/${room}' })`);
      const page = await nextPage(`/room/${room}`, since);
      await site.waitFor((e) => e.type === 'load' && e.client === page.client, { since, what: `the room ${room} to load` });
      await page.act("return window.__VARNEL_IPC__.invoke('window.close', {})");
    }
    await main.fire("window.__VARNEL_IPC__.invoke('window.close', {})");
    assert.deepEqual(await shell.exited, { code: 0, signal: null });
    assert.doesNotMatch(shell.stderr(), /CRITICAL/);
  });
});
