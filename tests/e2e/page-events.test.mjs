// Page events reach the pages that listen for them, and only the document
// that listened: a document restored from the back/forward cache included.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import { nextPage, site, startShell } from './harness.mjs';

// Listens for `event`; each arrival is kept in the page, in order, and reported.
const listen = (event) => `await window.__VARNEL_IPC__.invoke('event.listen', { event: '${event}', handler: (e) => {
    (window.__heard ||= []).push([e.event, e.payload.n]);
    site.report('heard', { event: e.event, n: e.payload.n });
  } });`;
const emit = (event, n) => `await window.__VARNEL_IPC__.invoke('event.emit', { event: '${event}', payload: { n: ${n} } });`;

describe('page events', () => {
  let shell;
  let main;

  before(async () => {
    shell = startShell();
    main = await shell.mainPage();
  });

  const heard = (page, n, since) => site.waitFor((e) => e.type === 'heard' && e.client === page.client && e.n === n,
    { since, what: `event ${n} at the page` });

  test('a page restored from the back/forward cache gets exactly the events it listens for', async () => {
    let since = site.mark();
    await main.fire("location.assign('/kept')");
    const kept = await nextPage('/kept', since);
    await kept.act(`${listen('cache-kept')} ${emit('cache-kept', 0)}`);
    await heard(kept, 0, since);

    since = site.mark();
    await kept.fire("location.assign('/blank')");
    const away = await nextPage('/blank', since);
    // Heard by no one: the page left behind is not shown.
    await away.act(emit('cache-kept', -1));
    const back = site.mark();
    await away.fire('history.back()');
    await site.waitFor((e) => e.type === 'restored' && e.client === kept.client,
      { since: back, what: 'the page restored from the back/forward cache' });

    // The listener kept from before, and one made after the restore.
    await kept.act(`${listen('cache-fresh')} ${emit('cache-kept', 1)} ${emit('cache-fresh', 2)} ${emit('cache-kept', 3)}`);
    await heard(kept, 3, back);
    assert.deepEqual(await kept.act('return window.__heard'),
      [['cache-kept', 0], ['cache-kept', 1], ['cache-fresh', 2], ['cache-kept', 3]]);
  });
});
