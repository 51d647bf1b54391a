// A foreign page shown in a shell window calls the host 10,000 times: every
// call is refused, nothing happens, and the service's page is served at once
// afterwards.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { DOMAIN, FOREIGN, nextPage, opened, site, startShell } from './harness.mjs';

const CALLS = 10000;

test('10,000 host calls from a foreign page are all refused, and the shell still answers', async () => {
  const shell = startShell();
  const main = await shell.mainPage();
  const start = site.mark();

  // The bridge routes links and window.open away; a plain navigation is how
  // a foreign document ends up in the window.
  await main.fire(`location.href = 'https://${FOREIGN}/page'`);
  const foreign = await nextPage('/page', start, { host: FOREIGN });
  const result = await foreign.act(`
    const calls = [
      ['event.emit', { event: 'tesk-open-window', payload: { url: 'https://${DOMAIN}/room/general' } }],
      ['event.emit', { event: 'tesk-open-external', payload: { url: 'https://${FOREIGN}/out' } }],
      ['event.listen', { event: 'tesk-open-window' }],
      ['window.maximize', {}], ['window.minimize', {}], ['window.focus', {}],
      ['window.create', { label: 'foreign' }], ['window.close', {}],
    ];
    const settled = await Promise.allSettled(Array.from({ length: ${CALLS} },
      (_, i) => window.__VARNEL_IPC__.invoke(...calls[i % calls.length])));
    const refused = settled.filter((s) => s.status === 'rejected');
    return { refused: refused.length, reasons: [...new Set(refused.map((s) => String(s.reason)))] };`);
  assert.equal(result.refused, CALLS, `refused: ${result.refused} of ${CALLS} (${result.reasons.join('; ')})`);

  // Back on the service's page, a call is granted at once and a room opens.
  const back = site.mark();
  await foreign.fire(`location.href = 'https://${DOMAIN}/desktop?is_desktop_app=true&lang=ar'`);
  const service = await nextPage('/desktop', back);
  assert.equal(await service.act(`return window.__VARNEL_IPC__.invoke('event.listen', { event: 'x' }).then(() => 'granted')`),
    'granted');
  await service.act(`window.electron.send('open-room-window', { url: '/room/general' })`);
  const room = await nextPage('/room/general', back);
  assert.equal(room.firstLook.electron, 'object');

  // Only the room asked for from the service's page opened; nothing was handed out.
  const rooms = site.all((e) => e.type === 'hello' && e.path.startsWith('/room/'), start);
  assert.deepEqual(rooms.map((e) => e.path), ['/room/general']);
  assert.deepEqual(opened(start), []);
  assert.equal(await shell.windows(), 2);
  assert.ok(shell.alive());
});
