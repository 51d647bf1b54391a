// Page events reach the pages that listen for them, and only the document
// that listened: a document restored from the back/forward cache included.
// What a listener is handed is the page's own: nothing through which it could
// reach past its own Content Security Policy.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { FOREIGN, nextPage, site, startShell } from './harness.mjs';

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
  after(() => shell.stop());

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

describe('what a listener is handed', () => {
  let shell;
  let main;

  before(async () => {
    shell = startShell();
    main = await shell.mainPage();
  });
  after(() => shell.stop());

  // demo/strict-policy.mjs: the page listens, and tries with what its listener
  // got what its policy forbids; then emits once more.
  test('a page under a strict policy gets only its own objects, and its policy holds', async () => {
    const since = site.mark();
    await main.fire("location.assign('/strict-policy')");
    const found = await site.waitFor((e) => e.type === 'strict-policy', { since, timeout: 30000,
      what: 'the strict page\'s findings' });
    assert.equal(found.failed, undefined);

    assert.ok(['undefined', 'window'].includes(found.thisIs), `a strict listener's this is ${found.thisIs}`);
    assert.equal(found.sloppyThisIs, 'window', "a sloppy listener's this is the page's window");
    // The page's own policy is in force, and nothing the listener got gets past it.
    for (const [whose, attempts] of [['the page\'s own', found.own], ['through the listener', found.escapes]]) {
      for (const [how, outcome] of Object.entries(attempts)) {
        assert.ok(outcome.refused, `${how}, ${whose}, went through: ${JSON.stringify(outcome)}`);
      }
    }
    assert.deepEqual(site.all((e) => e.type === 'request' && e.host === FOREIGN && e.search.includes('strict-policy'), since),
      [], 'no request reached the origin the policy forbids');
    assert.deepEqual(found.record, { value: 'none' }, 'the listener record is out of the page\'s reach');

    // Every value handed to the page, resolved or rejected, is a primitive or the page's own.
    const { listened, ...handed } = found.handed;
    assert.deepEqual(Object.values(handed).filter((own) => !own), [], JSON.stringify(handed));
    assert.equal(listened.settled, 'resolved');
    for (const [how, outcome] of Object.entries(found.rejections)) {
      assert.deepEqual({ settled: outcome.settled, ours: outcome.ours }, { settled: 'rejected', ours: true }, how);
    }

    // The record the page tried to empty still calls its listener.
    await site.waitFor((e) => e.type === 'strict-policy-heard' && e.n === 2, { since,
      what: 'the second event at the strict page' });
  });
});
