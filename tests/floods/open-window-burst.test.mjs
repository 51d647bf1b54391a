// A burst of 10,000 "tesk-open-window" events from several windows at once:
// never more than six room windows, the shell lives through it, and its memory
// comes back to where it was with six rooms open.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { ROOMS } from '../../demo/pages.mjs';
import { emit, nextPage, site, startShell, until } from './harness.mjs';

const EVENTS = 10000;
// Every sender walks the same schedule: blocks of requests cycling over six
// rooms, the first block over the six already open, each next block one room
// further on. Each block builds one room and closes
// the oldest; the rest of the burst finds its rooms open. Building a room
// costs a web process, so this keeps the burst to seconds, not hours.
const BLOCK = 250;
const SIX = ROOMS.slice(0, 6).map(([id]) => id);

test('10,000 open-window events in a burst: at most six rooms, the shell alive, memory back', async () => {
  const shell = startShell();
  const main = await shell.mainPage();
  let since = site.mark();
  await main.act(`for (const room of ${JSON.stringify(SIX)}) window.electron.send('open-room-window', { url: '/room/' + room })`);
  const senders = [main, ...await Promise.all(SIX.slice(-2).map((room) => nextPage(`/room/${room}`, since, { timeout: 300000 })))];
  await until(async () => (await shell.windows()) === 7, { timeout: 300000, what: 'six rooms beside the main window' });
  const before = await shell.memory();

  // Watches the screen all through the burst.
  let most = 0;
  let watching = true;
  const watched = (async () => {
    while (watching) {
      most = Math.max(most, await shell.windows());
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  })();

  // All senders issue their shares at once, without waiting for answers. The
  // burst closes the rooms that send, so they send after their act is
  // answered and report when done; after that, one more room is asked for,
  // and it opens once the whole burst is through.
  since = site.mark();
  const share = Math.ceil(EVENTS / senders.length);
  const burst = `
    const ipc = window.__VARNEL_IPC__;
    const open = ${JSON.stringify(SIX)};
    for (let i = 0; i < ${share}; i++) {
      const room = Math.floor(i / ${BLOCK}) + (i % 6);
      ipc.invoke('event.emit', { event: 'tesk-open-window',
        payload: { url: location.origin + '/room/' + (room < 6 ? open[room] : 'burst-' + room) } }).catch(() => {});
    }`;
  const rooms = senders.slice(1);
  await Promise.all([
    ...rooms.map((page) => page.act(`setTimeout(() => { ${burst}; site.report('burst-sent'); });`)),
    main.act(burst),
  ]);
  await Promise.all(rooms.map((page) => site.waitFor((e) => e.type === 'burst-sent' && e.client === page.client,
    { since, what: 'a room to send its share' })));
  assert.equal(await emit(main, 'tesk-open-window', `{ url: location.origin + '/room/after-burst' }`), 'done');
  const last = await nextPage('/room/after-burst', since, { timeout: 600000 });
  await until(async () => (await shell.windows()) === 7, { what: 'six rooms beside the main window again' });
  watching = false;
  await watched;

  assert.ok(shell.alive(), `the shell ended: ${JSON.stringify(shell.status())} ${shell.stderr()}`);
  assert.ok(most <= 7, `${most} windows at once`);
  const after = await shell.memory();
  const opened = site.all((e) => e.type === 'hello' && e.path.startsWith('/room/burst-'), since).length;
  const webProcesses = (sample) => sample.parts.filter((p) => /\/WebKitWebProcess /.test(p.cmdline)).length;
  console.log(`burst: ${opened} room pages loaded; at most ${most} windows at once; RSS ${before.rss.toFixed(0)} MiB` +
    ` before, ${after.rss.toFixed(0)} MiB after; web processes ${webProcesses(before)} before, ${webProcesses(after)} after`);
  // Generous: caches may keep some of what the burst loaded, but nothing grows with the number of events.
  // Resident pages, which other programs on the machine do not move.
  assert.ok(after.rss < before.rss * 1.5, `RSS ${before.rss.toFixed(0)} MiB before, ${after.rss.toFixed(0)} MiB after`);
  assert.ok(webProcesses(after) <= webProcesses(before) + 1,
    `web processes: ${webProcesses(before)} before, ${webProcesses(after)} after`);
  // Every page still answers, the first and the last.
  assert.equal(await main.act('return document.title'), 'Orvane');
  assert.equal(await last.act('return document.title'), 'after-burst - Orvane');
});

// A runaway script asks for 10,000 different rooms in one loop. The shell ends
// where handling each request in turn would: the last six rooms open beside an
// untouched main window. Rooms that later requests close again are never
// built, so the last room opens while the page can still reach the host.
test('10,000 different rooms in one loop: the last six open, the main window untouched', async () => {
  const shell = startShell();
  const main = await shell.mainPage();
  const since = site.mark();
  const rooms = Array.from({ length: EVENTS }, (_, i) => `flood-${i}`);
  const answer = await main.act(`
    const ipc = window.__VARNEL_IPC__;
    for (let i = 0; i < ${EVENTS}; i++) {
      ipc.invoke('event.emit', { event: 'tesk-open-window',
        payload: { url: location.origin + '/room/flood-' + i } }).catch(() => {});
    }
    await ipc.invoke('event.listen', { event: 'after-burst' });
    return 'answered';`, { timeout: 600000 });
  assert.equal(answer, 'answered');
  const lastSix = rooms.slice(-6);
  await Promise.all(lastSix.map((room) => nextPage(`/room/${room}`, since, { timeout: 600000 })));
  await until(async () => (await shell.windows()) === 7, { what: 'six rooms beside the main window' });

  const loaded = new Set(site.all((e) => e.type === 'hello' && e.path.startsWith('/room/flood-'), since).map((e) => e.path));
  console.log(`one-loop burst: ${loaded.size} of ${EVENTS} rooms were built`);
  assert.ok(shell.alive(), `the shell ended: ${JSON.stringify(shell.status())} ${shell.stderr()}`);
  // The main page was never loaded again, and still answers.
  assert.equal(site.all((e) => e.type === 'hello' && e.path === '/desktop', since).length, 0);
  assert.equal(await main.act('return document.title'), 'Orvane');
  for (const room of lastSix) assert.ok(loaded.has(`/room/${room}`), `${room} never loaded`);
});
