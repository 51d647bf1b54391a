// A room window shows the service over TLS, or a developer's local server over
// plain HTTP: an own host's name on any other scheme opens no window, whether
// the page asks through the bridge or emits the event itself.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { DOMAIN, newWindow, nextPage, site, startShell, until } from './harness.mjs';

test('a saved file, the local origin and plain HTTP on an own host open no room window', async () => {
  // A page the user saved, or a downloaded attachment: shown in a room, it
  // would look like one of the service's and report itself to the site.
  const saved = join(process.env.SANDBOX_DIR, 'saved-room.html');
  writeFileSync(saved, `<!doctype html><title>General - Orvane</title><script>
    fetch('https://${DOMAIN}/report', { method: 'POST', mode: 'no-cors',
      body: JSON.stringify({ type: 'hello', client: 'saved', path: '/saved-room', top: true }) });
  </script>`);
  const addresses = [
    `file://127.0.0.1${saved}#x`,
    'varnel://localhost/index.html',
    `http://${DOMAIN}/room/plain`,
  ];

  const shell = startShell();
  const main = await shell.mainPage();
  const [mainWindow] = await until(() => shell.windows().length === 1 && shell.windows(), { what: 'the main window' });
  const since = site.mark();
  for (const url of addresses) {
    await main.act(`window.open(${JSON.stringify(url)})`);
    await main.act(`await window.__VARNEL_IPC__.invoke('event.emit',
      { event: 'tesk-open-window', payload: { url: ${JSON.stringify(url)} } })`);
  }
  // Requests are handled in turn: once this room is up, every one above was.
  await main.act("window.open('/room/after')");
  await nextPage('/room/after', since);
  const room = await newWindow(shell, [mainWindow.id], 'the room asked for last');
  await until(() => room.viewable, { what: 'the room on screen' });

  assert.deepEqual(shell.windows().map((w) => w.id), [mainWindow.id, room.id]);
  const shown = site.all((e) => (e.type === 'hello' && e.top && e.path !== '/room/after') || e.path === '/room/plain',
    since);
  assert.deepEqual(shown, [], 'no page but the room was loaded');
  assert.doesNotMatch(shell.stderr(), /failed to open room window/);
});
