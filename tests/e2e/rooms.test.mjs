// Room windows: opened from the main page both ways, found again by room, and
// at most six at a time.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import { DESKTOP_QUERY, newWindow, nextPage, site, startShell, until } from './harness.mjs';
import { activeWindow } from './x11.mjs';

describe('room windows', () => {
  let shell;
  let main;
  const rooms = new Map(); // room id -> { window, page }

  before(async () => {
    shell = startShell();
    main = await shell.mainPage();
    await until(() => shell.windows().length === 1, { what: 'the main window' });
  });

  // Opens a room by clicking its entry (window.open) or its arrow (send).
  async function open(room, how) {
    const known = shell.windows().map((w) => w.id);
    const since = site.mark();
    await main.act(`document.getElementById('${how === 'send' ? 'send' : 'open'}-${room}').click()`);
    const page = await nextPage(`/room/${room}`, since);
    const window = await newWindow(shell, known, `the window of room ${room}`);
    rooms.set(room, { window, page });
    return { window, page };
  }

  const roomCount = () => shell.windows().length - 1;

  test('a room opens through window.open, in a window like the main one', async () => {
    const { window, page } = await open('general', 'open');
    assert.equal(page.href.endsWith(`/room/general${DESKTOP_QUERY}`), true, page.href);
    assert.equal(window.title, 'Varnel');
    assert.equal(window.decorations, 0);
    assert.deepEqual([window.width, window.height], [1280, 850]);
    assert.deepEqual(window.minimum, [850, 600]);
    assert.equal(page.firstLook.electron, 'object', 'the bridge runs in room windows too');
    // A room shares the main window's web process without a critical word from the engine.
    assert.doesNotMatch(shell.stderr(), /CRITICAL/);
  });

  test('a room opens through send("open-room-window")', async () => {
    const { page } = await open('design', 'send');
    assert.equal(page.href.endsWith(`/room/design${DESKTOP_QUERY}`), true, page.href);
    assert.equal(roomCount(), 2);
  });

  test('asking again for an open room focuses its window and keeps its page', async () => {
    const general = rooms.get('general');
    await general.page.act("document.getElementById('draft').value = 'half-written'");
    assert.notEqual(activeWindow(), general.window.id);
    const since = site.mark();
    for (const how of ['open', 'send']) {
      await main.act(`document.getElementById('${how}-general').click()`);
      await until(() => activeWindow() === general.window.id, { what: 'the room to take the focus' });
      await main.act("document.getElementById('open-design').click()");
      await until(() => activeWindow() === rooms.get('design').window.id, { what: 'the other room to take the focus' });
    }
    assert.equal(roomCount(), 2, 'no window was added');
    assert.deepEqual(site.all((e) => e.type === 'hello' || e.type === 'pagehide', since), [], 'no page was loaded or left');
    assert.equal(await general.page.act("return document.getElementById('draft').value"), 'half-written');
  });

  test('a seventh room closes the earliest, and six remain', async () => {
    for (const room of ['support', 'random', 'travel', 'music']) await open(room, 'send');
    assert.equal(roomCount(), 6);
    await open('books', 'open');
    await until(() => !shell.windows().some((w) => w.id === rooms.get('general').window.id),
      { what: 'the earliest room to close' });
    assert.equal(roomCount(), 6);
    for (const room of ['design', 'support', 'random', 'travel', 'music', 'books']) {
      assert.ok(shell.windows().some((w) => w.id === rooms.get(room).window.id), `${room} stays open`);
    }
  });
});
