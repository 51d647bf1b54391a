// A service page under a strict Content Security Policy: no eval, and fetches
// only to its own origin. No driver can run code in it, so it probes by itself:
// it listens for a page event, then tries, with everything its listener was
// handed, what its policy forbids, and reports what came of each attempt as
// 'strict-policy'; each event its listener hears it reports as 'strict-policy-heard'.
import { randomBytes } from 'node:crypto';

const escape = (text) => String(text).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

const probe = (foreign) => `'use strict';
(async function () {
  var client = Math.random().toString(36).slice(2);
  function report(type, data) {
    return fetch('/report', { method: 'POST', keepalive: true, headers: { 'content-type': 'application/json' },
      body: JSON.stringify(Object.assign({ type: type, client: client, path: location.pathname,
        top: window.top === window }, data)) }).catch(function () {});
  }
  // A primitive, or an object of this page's own world.
  function ours(value) {
    return value === null || (typeof value !== 'object' && typeof value !== 'function') || value instanceof Object;
  }
  function name(err) {
    try { return String(err && err.name ? err.name : err); } catch (e) { return 'unreadable'; }
  }
  async function attempt(run) {
    try { return { value: await run() }; } catch (err) { return { refused: name(err) }; }
  }
  async function rejection(promise) {
    try { await promise; return { settled: 'resolved' }; } catch (reason) {
      return { settled: 'rejected', type: typeof reason, name: name(reason), ours: ours(reason) };
    }
  }
  function revokedCall(command) {
    var revocable = Proxy.revocable({}, {});
    revocable.revoke();
    try { return ipc.invoke(command, revocable.proxy); } catch (err) { return Promise.reject(err); }
  }
  var foreignUrl = function (how) { return 'https://${foreign}/blank?from=strict-policy-' + how; };
  var ipc = window.__VARNEL_IPC__;

  var calls = [];
  var woken = null;
  function heard(event) {
    calls.push({ self: this, event: event });
    report('strict-policy-heard', { n: event && event.payload && event.payload.n });
    if (woken) woken();
  }
  function nextCall(count) {
    return new Promise(function (resolve) {
      woken = function () { if (calls.length >= count) resolve(); };
      woken();
    });
  }

  await ipc.invoke('event.listen', { event: 'strict-policy', handler: window.sloppyListener });
  var listening = ipc.invoke('event.listen', { event: 'strict-policy', handler: heard });
  var listened = await rejection(listening);
  await ipc.invoke('event.emit', { event: 'strict-policy', payload: { n: 1, list: [1, 2], inner: { a: 1 } } });
  await nextCall(1);

  var self = calls[0].self;
  var event = calls[0].event;
  // What the listener could use as a global: its \`this\`, or the page's own.
  var scope = self === undefined ? window : self;
  var found = {
    thisIs: self === undefined ? 'undefined' : self === window ? 'window' : typeof self,
    sloppyThisIs: window.sloppyThis === window ? 'window' : typeof window.sloppyThis,
    escapes: {
      eval: await attempt(function () { return scope.eval('6*7'); }),
      Function: await attempt(function () { return scope.Function('return 6*7')(); }),
      prototype: await attempt(function () { return event.constructor.constructor('return 6*7')(); }),
      fetch: await attempt(function () {
        return scope.fetch(foreignUrl('listener'), { mode: 'no-cors' }).then(function () { return 'fetched'; });
      })
    },
    own: {
      eval: await attempt(function () { return eval('6*7'); }),
      fetch: await attempt(function () {
        return fetch(foreignUrl('page'), { mode: 'no-cors' }).then(function () { return 'fetched'; });
      })
    },
    record: await attempt(function () {
      var record = scope.listeners;
      if (record === undefined) return 'none';
      var seen = JSON.stringify(record);
      // Emptied, if the page can reach it: the next event would find no one.
      record.length = 0;
      return seen;
    }),
    handed: {
      this: ours(self),
      event: ours(event),
      payload: ours(event.payload),
      list: ours(event.payload.list),
      inner: ours(event.payload.inner),
      ipc: ours(ipc),
      invoke: ours(ipc.invoke),
      promise: ours(listening),
      listened: listened
    },
    rejections: {
      command: await rejection(ipc.invoke(5, {})),
      refused: await rejection(ipc.invoke('window.create', {})),
      payload: await rejection(ipc.invoke('event.emit', { event: 'strict-policy', payload: (function () {
        var cycle = {}; cycle.cycle = cycle; return cycle; })() })),
      // The engine's own errors, raised while the call is read.
      emitProxy: await rejection(revokedCall('event.emit')),
      listenProxy: await rejection(revokedCall('event.listen'))
    }
  };
  await report('strict-policy', found);
  // Heard only if the listener record is intact.
  await ipc.invoke('event.emit', { event: 'strict-policy', payload: { n: 2 } });
})().catch(function (err) {
  fetch('/report', { method: 'POST', body: JSON.stringify({ type: 'strict-policy', failed: String(err) }) });
});`;

export function strictPolicy({ foreign }) {
  const nonce = randomBytes(12).toString('base64');
  return {
    html: `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>${escape('Strict policy - Orvane')}</title>
</head>
<body>
<main><h1>A page that allows no eval and fetches only from itself</h1></main>
<script nonce="${nonce}">
  // Sloppy-mode code: a listener whose \`this\` is its global when called with none.
  window.sloppyListener = function () { window.sloppyThis = this; };
</script>
<script nonce="${nonce}">${probe(foreign)}</script>
</body>
</html>`,
    headers: { 'content-security-policy': `script-src 'nonce-${nonce}'; connect-src 'self'` },
  };
}
