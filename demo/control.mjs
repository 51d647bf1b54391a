// The test side of the stand-in site's control port: follows every report and
// page request, waits for the ones that match, and drives pages.
import http from 'node:http';

export async function connectSite(control = process.env.SITE_CONTROL) {
  const events = [];
  const waiters = new Set();

  const res = await new Promise((resolve, reject) => {
    http.get(`${control}/control/events`, resolve).on('error', reject);
  });
  res.setEncoding('utf8');
  let buffer = '';
  res.on('data', (chunk) => {
    buffer += chunk;
    let end;
    while ((end = buffer.indexOf('\n\n')) !== -1) {
      const block = buffer.slice(0, end);
      buffer = buffer.slice(end + 2);
      const data = block.split('\n').filter((l) => l.startsWith('data: ')).map((l) => l.slice(6)).join('\n');
      if (!data) continue;
      const event = JSON.parse(data);
      events.push(event);
      for (const waiter of [...waiters]) waiter(event);
    }
  });

  function post(path, body, timeout = 20000) {
    return new Promise((resolve, reject) => {
      // A fresh connection each time: a kept-alive one may be closed by the
      // server just as it is reused.
      const req = http.request(`${control}${path}`, { method: 'POST', agent: false, headers: { 'content-type': 'application/json' } },
        (answer) => {
          let text = '';
          answer.setEncoding('utf8');
          answer.on('data', (c) => { text += c; });
          answer.on('end', () => resolve(text ? JSON.parse(text) : null));
        });
      req.on('error', reject);
      // A page that went away never answers.
      req.setTimeout(timeout, () => req.destroy(new Error(`no answer from the page for ${body.code}`)));
      req.end(JSON.stringify(body));
    });
  }

  return {
    events,
    // Index to pass as `since`: only events after this point count.
    mark: () => events.length,
    // The first event from `since` on that matches, waiting for it if need be.
    waitFor(match, { since = 0, timeout = 20000, what = 'an event' } = {}) {
      const found = events.slice(since).find(match);
      if (found) return Promise.resolve(found);
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => {
          waiters.delete(waiter);
          reject(new Error(`timed out waiting for ${what}`));
        }, timeout);
        const waiter = (event) => {
          if (!match(event)) return;
          clearTimeout(timer);
          waiters.delete(waiter);
          resolve(event);
        };
        waiters.add(waiter);
      });
    },
    // Calls `listener` with every later event; returns the way to stop.
    follow(listener) {
      waiters.add(listener);
      return () => waiters.delete(listener);
    },
    // Every matching event from `since` on, so far.
    all: (match, since = 0) => events.slice(since).filter(match),
    // Runs an async function body in the page that reported as `client`.
    async act(client, code, { timeout } = {}) {
      const answer = await post('/control/act', { client, code }, timeout);
      if ('error' in answer) throw new Error(`page said: ${answer.error}`);
      return answer.value;
    },
    // For code after which the page may be gone (a navigation, a closed window).
    fire: (client, code) => post('/control/act', { client, code, wait: false }),
    // Cuts off a download the site holds half-sent (see demo/capabilities.mjs).
    abort: (token) => post('/control/abort', { token }),
    // Sends the rest of a held download.
    finish: (token) => post('/control/finish', { token }),
    // Stops the site, or starts it again; resolves once done.
    setUp: (up) => post('/control/site', { up }),
    close: () => res.destroy(),
  };
}
