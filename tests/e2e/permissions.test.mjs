// Only the service's own top-level pages may call the host.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import { DESKTOP_QUERY, DOMAIN, FOREIGN, newWindow, nextPage, openedAfter, site, startShell, until } from './harness.mjs';

// Every command a page might try, the nine the service's pages are granted
// first; closing last, so that a wrongly granted close still lets the others run.
const CALLS = [
  ['event.emit', { event: 'tesk-open-window', payload: { url: `https://${DOMAIN}/room/intruder` } }],
  ['event.emit', { event: 'tesk-open-external', payload: { url: `https://${FOREIGN}/from-a-stranger` } }],
  ['event.listen', { event: 'tesk-open-window' }],
  ['window.maximize', {}],
  ['window.minimize', {}],
  ['window.focus', {}],
  ['window.begin_move', {}],
  ['window.toggle_maximized', {}],
  ['window.unmaximize', {}],
  ['event.unlisten', { event: 'tesk-open-window' }],
  ['window.set_title', { title: 'Hijacked' }],
  ['no.such.command', {}],
  ['window.close', {}],
];

const TRY_ALL = `
  const results = [];
  for (const [cmd, args] of ${JSON.stringify(CALLS)}) {
    results.push(await window.__VARNEL_IPC__.invoke(cmd, args).then(
      () => cmd + ': allowed',
      (err) => cmd + (site.describe(err) ? ': refused' : ': refused without a reason')));
  }
  return results;`;

const allRefused = CALLS.map(([cmd]) => `${cmd}: refused`);

describe('host calls from other origins', () => {
  let shell;
  let main;

  before(async () => {
    shell = startShell();
    main = await shell.mainPage();
  });

  const strangers = [
    ['a foreign site', `https://${FOREIGN}/page`, '/page'],
    ['localhost over HTTPS', 'https://localhost/blank', '/blank'],
    ['127.0.0.1', 'https://127.0.0.1/blank', '/blank'],
  ];
  for (const [name, url, path] of strangers) {
    test(`a top-level page of ${name} has every call refused`, async () => {
      const since = site.mark();
      await main.fire(`location.assign(${JSON.stringify(url)})`);
      const stranger = await nextPage(path, since, url);
      let results;
      try {
        assert.equal(stranger.firstLook.ipc, 'object', 'the object is there; the host decides per call');
        results = await stranger.act(TRY_ALL);
      } finally {
        const back = site.mark();
        await stranger.fire(`location.assign('https://${DOMAIN}/desktop${DESKTOP_QUERY}')`);
        main = await nextPage('/desktop', back);
      }
      assert.deepEqual(results, allRefused);

      const window = shell.windows()[0];
      assert.equal(shell.windows().length, 1, 'no window opened or closed');
      assert.equal(window.title, 'Varnel');
      assert.deepEqual([window.width, window.height, window.iconic], [1280, 850, false]);
      assert.doesNotMatch(window.state, /MAXIMIZED|HIDDEN/);
      assert.deepEqual(await openedAfter(main, since), [], 'nothing was handed out');
    });
  }

  test('a cross-origin frame in a service page cannot reach the host at all', async () => {
    const since = site.mark();
    await main.fire('location.reload()');
    main = await nextPage('/desktop', since);
    const probe = await site.waitFor((e) => e.type === 'probe' && e.host === `widgets.${FOREIGN}`,
      { since, what: 'the frame' });
    assert.equal(probe.ownIpc, 'undefined');
    assert.equal(probe.electron, 'undefined');
    assert.match(probe.parentIpc, /^SecurityError/);
    const frame = { act: (code) => site.act(probe.client, code) };
    assert.match(await frame.act(`try { await top.__VARNEL_IPC__.invoke('window.minimize', {}); return 'called'; }
      catch (err) { return site.describe(err); }`), /^SecurityError/);
  });

  test('a same-origin frame calling through its parent acts as the parent page', async () => {
    const since = site.mark();
    await main.act("const f = document.createElement('iframe'); f.src = '/blank'; document.body.append(f);");
    const frame = await site.waitFor((e) => e.type === 'hello' && !e.top && e.path === '/blank', { since, what: 'the frame' });
    const known = shell.windows().map((w) => w.id);
    assert.equal(await site.act(frame.client, `return parent.__VARNEL_IPC__.invoke('event.emit',
      { event: 'tesk-open-window', payload: { url: 'https://${DOMAIN}/room/from-frame' } }).then(() => 'allowed')`), 'allowed');
    await nextPage('/room/from-frame', since);
    await newWindow(shell, known, 'the room opened from the frame');
    await until(() => shell.windows().length === 2, { what: 'two windows' });
  });
});
