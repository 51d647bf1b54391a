// Downloads: into the user's XDG download folder, never over a file that is
// there, never outside it whatever name is suggested, never under the final
// name unless complete, and never thrown away once complete. Only the
// service's own top-level page, or the user's click, starts one; a click
// licenses only what it started. The desktop hears when each starts and how
// it ended, and its notification cancels one; the launcher shows the progress,
// and the program lives until its downloads end (one that stalls fails), or
// cancels them when told to end, leaving no partial file behind, but keeping
// one that is complete.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { downloadBytes } from '../../demo/capabilities.mjs';
import { IDENTIFIER, clickIn, startNotificationService, visitor, withDownloadFolder } from './desktop.mjs';
import { DOMAIN, SHELL, descendants, newProfile, site, startShell, until } from './harness.mjs';

const CAPABILITIES = `https://${DOMAIN}/capabilities`;
const UNMOVABLE = join(dirname(SHELL), 'tests/e2e/libunmovable-folder.so');

let service;
before(async () => {
  service = await startNotificationService();
});

// A shell on its own profile and download folder, at the capabilities page;
// `page()` loads a fresh copy there (a document starts only a few downloads
// by itself).
async function startDownloading(env = {}) {
  const profile = newProfile();
  const folder = withDownloadFolder(profile);
  const shell = startShell({ profile, env: { ...service.env, ...env } });
  const visit = visitor(await shell.mainPage());
  const window = await until(() => shell.windows().find((w) => w.viewable), { what: 'the main window' });
  const page = async (frames = false) => (await visit(frames ? `${CAPABILITIES}?frames=1` : CAPABILITIES,
    frames ? 2 : 0));
  return { shell, folder, window, page };
}

// Starts a download in `page` by `how` (its script's function) and waits for
// the desktop to be told how it ended; the notification's text.
async function download(page, url, { ended = 'Download finished', how = 'downloadHere' } = {}) {
  const before = service.shown().length;
  await page.fire(`${how}(${JSON.stringify(url)})`);
  const n = await until(() => service.shown().slice(before).find((s) => s.title.startsWith('Download ')),
    { what: `the end of ${url}` });
  assert.equal(n.title, ended, `${url}: ${n.body}`);
  return n.body;
}

// The first notification titled `title` shown after the first `since`.
const shownAfter = (since, title) => until(() => service.shown().slice(since).find((n) => n.title === title),
  { what: `the notification "${title}"` });

// The launcher entry's updates on the notification service's bus, as
// [progress, visible] pairs, watched from when it resolves to the test's end.
async function watchLauncher() {
  const monitor = spawn('dbus-monitor', ['--address', service.env.DBUS_SESSION_BUS_ADDRESS,
    "type='signal',interface='com.canonical.Unity.LauncherEntry',member='Update'"],
  { stdio: ['ignore', 'pipe', 'ignore'] });
  after(() => monitor.kill());
  let text = '';
  monitor.stdout.setEncoding('utf8');
  monitor.stdout.on('data', (chunk) => { text += chunk; });
  await until(() => text.includes('member=NameLost'), { what: 'dbus-monitor to watch' });
  return {
    updates() {
      return text.split(/^signal /m).filter((s) => s.includes('member=Update')).map((s) => {
        assert.match(s, new RegExp(`string "application://${IDENTIFIER.replace(/\./g, '\\.')}\\.desktop"`));
        return [Number(s.match(/"progress"\s+variant\s+double ([\d.e-]+)/)[1]),
          s.match(/"progress-visible"\s+variant\s+boolean (\w+)/)[1] === 'true'];
      });
    },
  };
}

// What a download of `name` left in `folder` besides the file itself.
const partials = (folder, name) => readdirSync(folder).filter((n) => n.startsWith(`${name}.`));

// What a click on `notification`'s button labelled `label` sends.
function press(notification, label) {
  const key = notification.actions.match(new RegExp(`"([^"]*)", "${label}"`))?.[1];
  assert.ok(key, `no button ${label} in ${notification.actions}`);
  execFileSync('gdbus', ['call', '--session', '--dest', 'org.freedesktop.Notifications',
    '--object-path', '/org/freedesktop/Notifications', '--method', 'org.freedesktop.DBus.Mock.EmitSignal',
    'org.freedesktop.Notifications', 'ActionInvoked', 'us', `[<uint32 ${notification.id}>, <${JSON.stringify(key)}>]`],
  { env: { ...process.env, ...service.env } });
}

// An address of the stand-in site that redirects to `to` once the test
// finishes `token`.
const slowRedirect = (to, token) => `/redirect/held?to=${encodeURIComponent(to)}&hold=${token}`;

describe('downloads', () => {
  let shell;
  let folder;
  let window;
  let page;

  before(async () => {
    ({ shell, folder, window, page } = await startDownloading());
  });
  after(() => shell.stop());

  test('the bytes land in the download folder; a second of the same name is numbered', async () => {
    const here = await page();
    const started = service.shown().length;
    assert.equal(await download(here.page, '/download/report.txt'), 'report.txt');
    assert.equal(await download(here.page, '/download/report.txt'), 'report (1).txt');
    for (const name of ['report.txt', 'report (1).txt']) {
      assert.deepEqual(readFileSync(join(folder, name)), downloadBytes('report.txt'), name);
    }
    // Each was announced as it started, naming the file.
    assert.deepEqual(service.shown().slice(started).filter((n) => n.title === 'Downloading').map((n) => n.body),
      ['report.txt', 'report.txt']);
  });

  test('a hostile suggested name stays inside the folder', async () => {
    const here = await page();
    const hostile = { 'dotdot.txt': '../../x', 'slash.txt': 'a/b', 'controls.txt': 'c\u0001\u001b[31m\u0000d.txt' };
    const before = new Set(readdirSync(folder));
    for (const [name, suggest] of Object.entries(hostile)) {
      const saved = await download(here.page, `/download/${name}?suggest=${encodeURIComponent(suggest)}`);
      assert.doesNotMatch(saved, /[/\\\u0000-\u001f]/, `${JSON.stringify(suggest)} became ${JSON.stringify(saved)}`);
      assert.notEqual(saved.replace(/^\.+/, ''), '', saved);
      assert.deepEqual(readFileSync(join(folder, saved)), downloadBytes(name), saved);
    }
    const added = readdirSync(folder).filter((n) => !before.has(n));
    assert.equal(added.length, 3, added.join(', '));
    for (const outside of [dirname(folder), dirname(dirname(folder))]) {
      assert.ok(!existsSync(join(outside, 'x')) && !existsSync(join(outside, 'a')), `nothing lands in ${outside}`);
    }
  });

  test('frames and floods save nothing; the service page a few files by itself, the user any by a click', async () => {
    const here = await page(true);
    const before = new Set(readdirSync(folder));
    const shown = service.shown().length;
    const since = site.mark();
    // Each refused download is dropped: the site sees its held half cut off.
    // One at a time: a frame's next navigation would cancel one not yet sent.
    const refuse = async (who, how, count) => {
      for (let i = 0; i < count; i += 1) {
        const token = `${who.replace(/\W/g, '-')}-${i}`;
        await how(`/download/refused-${token}.bin?hold=${token}`);
        await site.waitFor((e) => e.type === 'download-closed' && e.token === token, { since, what: `${token} refused` });
      }
    };
    const foreign = here.frames[process.env.FOREIGN_HOST];
    const chat = here.frames[`chat.${DOMAIN}`];
    // The flood: a foreign frame's script, in frames of its own and by links.
    await refuse('a foreign frame', (url) => foreign.act(`return download(${JSON.stringify(url)})`), 10);
    await refuse('a foreign link', (url) => foreign.act(`return downloadHere(${JSON.stringify(url)})`), 10);
    await refuse('the service in a frame', (url) => chat.act(`return download(${JSON.stringify(url)})`), 2);
    await refuse('the top page through a frame', (url) => here.page.act(`return download(${JSON.stringify(url)})`), 2);

    // The top-level page itself: a few, then no more without a click.
    const bound = 3;
    for (let i = 0; i < bound; i += 1) {
      assert.equal(await download(here.page, `/download/own-${i}.txt`), `own-${i}.txt`);
    }
    await here.page.fire("downloadHere('/download/one-too-many.bin?hold=one-too-many')");
    await site.waitFor((e) => e.type === 'download-closed' && e.token === 'one-too-many',
      { since, what: 'the download past the bound refused' });
    // A user's click still saves.
    const clicked = service.shown().length;
    await clickIn(window, here.page, '#download-link');
    const end = await until(() => service.shown().slice(clicked).find((n) => n.title.startsWith('Download ')),
      { what: 'the clicked download' });
    assert.deepEqual([end.title, end.body], ['Download finished', 'clicked.txt']);

    const added = readdirSync(folder).filter((n) => !before.has(n)).sort();
    assert.deepEqual(added, ['clicked.txt', 'own-0.txt', 'own-1.txt', 'own-2.txt']);
    const told = service.shown().slice(shown).filter((n) => /refused|one-too-many/.test(n.body));
    assert.deepEqual(told, [], 'refused in silence');
  });

  test('a click saves what it started, through its redirects, and nothing a frame started meanwhile', async () => {
    const here = await page(true);
    const before = new Set(readdirSync(folder));
    const since = site.mark();
    const foreign = here.frames[process.env.FOREIGN_HOST];
    const chat = here.frames[`chat.${DOMAIN}`];
    // A foreign frame's download waits on a slow redirect while the user
    // clicks the page's own link.
    await foreign.act(`return download(${JSON.stringify(slowRedirect('/download/borrowed.bin?hold=borrowed', 'borrow'))})`);
    await site.waitFor((e) => e.type === 'redirect-held' && e.token === 'borrow', { since, what: 'the slow redirect' });
    const shown = service.shown().length;
    await clickIn(window, here.page, '#download-link');
    const clicked = (await shownAfter(shown, 'Download finished')).body;
    await site.finish('borrow');
    const fate = await until(() => (site.all((e) => e.type === 'download-closed' && e.token === 'borrowed', since).length
      ? 'refused' : service.shown().slice(shown).some((n) => n.body === 'borrowed.bin') && 'saved'),
    { what: "the frame's download" });
    assert.equal(fate, 'refused');

    // A sub-frame's click licenses its own navigation, redirects and all.
    await chat.act(`const link = document.createElement('a');
      link.id = 'relayed'; link.textContent = 'Save relayed.txt';
      link.href = ${JSON.stringify(slowRedirect('/download/relayed.txt', 'relay'))};
      document.querySelector('main').prepend(link); return true;`);
    const relayed = service.shown().length;
    await clickIn(window, chat, '#relayed', { top: here.page, frame: '#service-frame' });
    await site.waitFor((e) => e.type === 'redirect-held' && e.token === 'relay', { since, what: 'the clicked redirect' });
    await site.finish('relay');
    assert.equal((await shownAfter(relayed, 'Download finished')).body, 'relayed.txt');
    assert.deepEqual(readdirSync(folder).filter((n) => !before.has(n)).sort(), [clicked, 'relayed.txt'].sort());
  });

  test('a download cut off by the site, then the program ended, leaves nothing', async () => {
    const here = await page();
    const since = site.mark();
    await here.page.fire("downloadHere('/download/aborted.bin?hold=cut-1')");
    await site.waitFor((e) => e.type === 'download-held' && e.token === 'cut-1', { since, what: 'half the file' });
    // The bytes so far go to a partial file under a name of its own.
    const partial = await until(() => partials(folder, 'aborted.bin')[0], { what: 'the partial file' });
    assert.match(partial, /\.part/);
    assert.ok(!existsSync(join(folder, 'aborted.bin')));
    // The connection drops and the user quits. (This WebKitGTK does not report
    // a dropped connection as a failed download; it waits.)
    await site.abort('cut-1');
    await shell.stop();
    assert.deepEqual(readdirSync(folder).filter((n) => n.startsWith('aborted.bin')), []);
  });
});

describe('downloads against the end of the program', () => {
  test('the program outlives its last window until its download ends, and the launcher follows', async () => {
    const launcher = await watchLauncher();
    const { shell, folder, page } = await startDownloading();
    const { page: here } = await page();
    const since = site.mark();
    const shown = service.shown().length;
    await here.fire("downloadHere('/download/long.bin?hold=long')");
    await site.waitFor((e) => e.type === 'download-held' && e.token === 'long', { since, what: 'half the file' });
    assert.equal((await shownAfter(shown, 'Downloading')).body, 'long.bin');
    // Half the bytes are in: the launcher shows half.
    await until(() => launcher.updates().some(([progress, visible]) => visible && progress === 0.5),
      { what: 'the launcher at half' });

    await here.fire("window.electron.send('win-action', 'close')");
    await until(() => shell.windows().length === 0, { what: 'the last window to close' });
    assert.equal(shell.status(), null, 'the program ends with its download, not with its window');
    assert.deepEqual(readdirSync(folder).filter((n) => n === 'long.bin'), []);

    await site.finish('long');
    const end = await shownAfter(shown, 'Download finished');
    assert.equal(end.body, 'long.bin');
    assert.deepEqual(await shell.exited, { code: 0, signal: null });
    assert.deepEqual(readFileSync(join(folder, 'long.bin')), downloadBytes('long.bin'));
    assert.deepEqual(partials(folder, 'long.bin'), []);
    const updates = launcher.updates();
    assert.deepEqual(updates.at(-1), [0, false], 'the bar goes when nothing runs');
    assert.ok(updates.every(([progress]) => progress >= 0 && progress <= 1), JSON.stringify(updates));
    assert.ok(updates.length < 20, `updates are few: ${updates.length}`);
  });

  test('a download that receives nothing for a minute fails, and the program ends with no window left', async () => {
    const { shell, folder, page } = await startDownloading();
    const { page: here } = await page();
    const since = site.mark();
    const shown = service.shown().length;
    await here.fire("downloadHere('/download/stalled.bin?hold=stalled')");
    await site.waitFor((e) => e.type === 'download-held' && e.token === 'stalled', { since, what: 'half the file' });
    await until(() => partials(folder, 'stalled.bin').length, { what: 'the partial file' });
    // The connection drops; the engine goes on waiting for the rest.
    await site.abort('stalled');
    await here.fire("window.electron.send('win-action', 'close')");
    await until(() => shell.windows().length === 0, { what: 'the last window to close' });
    const end = await until(() => service.shown().slice(shown).find((n) => n.title.startsWith('Download ')),
      { timeout: 120000, what: 'the stalled download to fail' });
    assert.equal(end.title, 'Download failed');
    assert.match(end.body, /^stalled\.bin: \S/);
    assert.deepEqual(await shell.exited, { code: 0, signal: null });
    assert.deepEqual(readdirSync(folder), []);
  });

  test("the notification's Cancel stops a download, leaves no partial file, and lets the program end", async () => {
    const { shell, folder, page } = await startDownloading();
    const { page: here } = await page();
    const since = site.mark();
    const shown = service.shown().length;
    await here.fire("downloadHere('/download/unwanted.bin?hold=unwanted')");
    await site.waitFor((e) => e.type === 'download-held' && e.token === 'unwanted', { since, what: 'half the file' });
    await until(() => partials(folder, 'unwanted.bin').length, { what: 'the partial file' });
    press(await shownAfter(shown, 'Downloading'), 'Cancel');
    await site.waitFor((e) => e.type === 'download-closed' && e.token === 'unwanted', { since, what: 'the cancel' });
    await until(() => readdirSync(folder).length === 0, { what: 'the partial files to go' });
    await here.fire("window.electron.send('win-action', 'close')");
    assert.deepEqual(await shell.exited, { code: 0, signal: null });
    // The user asked for it: no word of a failure.
    assert.deepEqual(service.shown().slice(shown).filter((n) => n.title === 'Download failed'), []);
  });

  // Sent as it is, and compressed on the way, where the length the site
  // said is not the file's.
  for (const [how, query] of [['as it is', ''], ['compressed', '&encoding=gzip']]) {
    test(`told to end just as a download sent ${how} completes, the program keeps the file`, async () => {
      const { shell, folder, page } = await startDownloading();
      const { page: here } = await page();
      const since = site.mark();
      const shown = service.shown().length;
      await here.fire(`downloadHere('/download/whole.bin?hold=whole${query}')`);
      await site.waitFor((e) => e.type === 'download-held' && e.token === 'whole', { since, what: 'half the file' });
      // The engine's own file beside ours: the engine has its destination, and
      // needs nothing more of the program to complete the file.
      await until(() => partials(folder, 'whole.bin').some((n) => n.endsWith('.wkdownload')),
        { what: "the engine's file" });
      // The engine completes the file while the program is stopped, so that
      // the signal to end arrives before the word that it finished.
      const bytes = downloadBytes('whole.bin');
      shell.proc.kill('SIGSTOP');
      try {
        await site.finish('whole');
        await until(() => {
          const names = partials(folder, 'whole.bin');
          return names.length === 1 && statSync(join(folder, names[0])).size === bytes.length;
        }, { what: 'the engine to complete the file' });
        shell.proc.kill('SIGTERM');
      } finally {
        shell.proc.kill('SIGCONT');
      }
      assert.deepEqual(await shell.exited, { code: null, signal: 'SIGTERM' });
      assert.deepEqual(readdirSync(folder), ['whole.bin']);
      assert.deepEqual(readFileSync(join(folder, 'whole.bin')), bytes);
      const end = await until(() => service.shown().slice(shown).find((n) => n.title.startsWith('Download ')),
        { what: 'the word of its end' });
      assert.deepEqual([end.title, end.body], ['Download finished', 'whole.bin']);
    });
  }

  for (const signal of ['SIGTERM', 'SIGHUP']) {
    test(`told to end by ${signal}, the program cancels its download and leaves no partial file`, async () => {
      const launcher = await watchLauncher();
      const { shell, folder, page } = await startDownloading();
      const { page: here } = await page();
      const since = site.mark();
      const token = `ended-${signal}`;
      // Through the top-level frame's own response, the other way a page starts one.
      await here.fire(`downloadByNavigation('/download/${token}.bin?hold=${token}')`);
      await site.waitFor((e) => e.type === 'download-held' && e.token === token, { since, what: 'half the file' });
      await until(() => partials(folder, `${token}.bin`).length, { what: 'the partial file' });
      await until(() => launcher.updates().some(([, visible]) => visible), { what: 'the launcher to show it' });
      shell.proc.kill(signal);
      assert.deepEqual(await shell.exited, { code: null, signal });
      assert.deepEqual(readdirSync(folder), [], 'neither the file nor its partial files');
      await until(() => { const last = launcher.updates().at(-1); return last && !last[1]; },
        { what: 'the launcher bar to go' });
    });
  }

  test('told to end while the engine does not answer its cancel, the program still ends the download and says so',
    async () => {
      const { shell, folder, page } = await startDownloading();
      const { page: here } = await page();
      const since = site.mark();
      const shown = service.shown().length;
      await here.fire("downloadHere('/download/unanswered.bin?hold=unanswered')");
      await site.waitFor((e) => e.type === 'download-held' && e.token === 'unanswered',
        { since, what: 'half the file' });
      await until(() => partials(folder, 'unanswered.bin').length, { what: 'the partial file' });
      // A stopped network process answers nothing, the cancel included.
      const network = descendants(shell.pid).filter((p) => p.comm.startsWith('WebKitNetwork'));
      assert.equal(network.length, 1, JSON.stringify(network));
      process.kill(network[0].pid, 'SIGSTOP');
      try {
        shell.proc.kill('SIGTERM');
        assert.deepEqual(await shell.exited, { code: null, signal: 'SIGTERM' });
      } finally {
        process.kill(network[0].pid, 'SIGKILL');
      }
      assert.deepEqual(readdirSync(folder), [], 'neither the file nor its partial files');
      const end = await until(() => service.shown().slice(shown).find((n) => n.title.startsWith('Download ')),
        { what: 'the word of its end' });
      assert.deepEqual([end.title, end.body],
        ['Download failed', 'unanswered.bin: the program ended before it was complete']);
    });
});

describe('downloads into a folder that cannot take a name', () => {
  const cases = [
    { name: 'no renameat2 flags and no hard links: a guarded plain rename', all: false },
    { name: 'no move at all: the complete file stays under its partial name', all: true },
  ];
  for (const { name, all } of cases) {
    test(name, async () => {
      const profile = newProfile();
      const folder = withDownloadFolder(profile);
      const shell = startShell({ profile, env: { ...service.env, LD_PRELOAD: UNMOVABLE,
        VARNEL_TEST_UNMOVABLE_FOLDER: folder, VARNEL_TEST_UNMOVABLE_ALL: all ? '1' : '' } });
      after(() => shell.stop());
      const visit = visitor(await shell.mainPage());
      const { page } = await visit(CAPABILITIES);
      const body = await download(page, '/download/kept.txt');
      const files = readdirSync(folder);
      if (!all) {
        assert.equal(body, 'kept.txt');
        assert.deepEqual(files, ['kept.txt']);
        assert.deepEqual(readFileSync(join(folder, 'kept.txt')), downloadBytes('kept.txt'));
        return;
      }
      // Complete, so kept; the notification says where.
      assert.equal(files.length, 1, files.join(', '));
      assert.match(files[0], /^kept\.txt\..*\.part$/);
      assert.deepEqual(readFileSync(join(folder, files[0])), downloadBytes('kept.txt'));
      assert.ok(body.includes(join(folder, files[0])), body);
    });
  }
});
