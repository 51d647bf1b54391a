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

// Text the host reads (the command, the event's name) reaches it as the page
// wrote it, or the call is refused and nothing is done.
describe('text from a permitted page', () => {
  const NOT_UTF16 = /^refused: the call holds text that is not well-formed UTF-16$/;
  const NUL = /^refused: the call holds text with a NUL character$/;
  const room = (id) => `{ url: 'https://${DOMAIN}/room/${id}' }`;
  // [name, command, event, payload (page-side expressions), the answer]
  const CASES = [
    ['an unpaired high surrogate ending the event name', "'event.emit'", "'tesk-open-window\\uD800'", room('high'), NOT_UTF16],
    ['an unpaired low surrogate starting the event name', "'event.emit'", "'\\uDC00tesk-open-window'", room('low'), NOT_UTF16],
    ['a reversed pair inside the event name', "'event.emit'", "'tesk-open-\\uDC00\\uD800window'", room('reversed'), NOT_UTF16],
    ['a lone surrogate in the name listened for', "'event.listen'", "'tesk-open-window\\uDBFF'", 'null', NOT_UTF16],
    ['a lone surrogate ending the command', "'window.minimize\\uD800'", 'undefined', 'null', NOT_UTF16],
    ['a lone surrogate starting the command', "'\\uDFFFevent.emit'", "'tesk-open-window'", room('command'), NOT_UTF16],
    ['a NUL inside the event name', "'event.emit'", "'tesk-open-window\\u0000x'", room('nul'), NUL],
    ['a NUL ending the command', "'window.minimize\\u0000'", 'undefined', 'null', NUL],
    // What the engine escapes as well must come back as written.
    ['a backslash and "uD800" as plain text', "'event.emit'", "'tesk-open-window\\\\uD800'", room('text'),
      /^refused: invalid event name "tesk-open-window\\uD800"$/],
    ['a well-formed pair', "'event.emit'", "'tesk-open-window\\uD83D\\uDE00'", room('pair'),
      /^refused: invalid event name "tesk-open-window😀"$/],
    ['a quote, a tab and a non-ASCII letter', "'event.emit'", `'tesk-"\\t\\u00F1'`, 'null', /^refused: invalid event name "tesk-"\t\u00F1"$/],
    ['a non-ASCII letter in a valid name', "'event.emit'", "'tesk-\\u00F1'", 'null', /^done$/],
  ];

  test('a call holding text that is not well-formed UTF-16, or a NUL, is refused and does nothing', async () => {
    const shell = startShell();
    const main = await shell.mainPage();
    const start = site.mark();
    // What a listener made under a refused name would hear.
    await main.act('window.__wrongly = [];');

    const answers = {};
    for (const [name, command, event, payload] of CASES) {
      answers[name] = await main.act(`return window.__VARNEL_IPC__.invoke(${command},
          { event: ${event}, payload: ${payload}, handler: (e) => window.__wrongly.push(e.event) })
        .then(() => 'done', (err) => 'refused: ' + site.describe(err));`);
    }
    for (const [name, , , , answer] of CASES) assert.match(answers[name], answer, name);

    // Events are handled in order: once this room is open, every call above has been.
    assert.equal(await main.act(`return window.__VARNEL_IPC__.invoke('event.emit',
      { event: 'tesk-open-window', payload: ${room('after')} }).then(() => 'done')`), 'done');
    await nextPage('/room/after', start);
    const rooms = site.all((e) => e.type === 'hello' && e.path.startsWith('/room/'), start).map((e) => e.path);
    assert.deepEqual(rooms, ['/room/after']);
    assert.deepEqual(await main.act('return window.__wrongly'), [], 'no listener was made for a refused name');
    await until(() => shell.windows().length === 2, { what: 'the main window and the room' });
    assert.deepEqual(shell.windows().map((w) => w.iconic), [false, false], 'nothing was minimised');
  });
});
