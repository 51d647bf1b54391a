// Downloads: into the user's XDG download folder, never over a file that is
// there, never outside it whatever name is suggested, and never under the
// final name unless complete; the desktop is told how each one ended.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { downloadBytes } from '../../demo/capabilities.mjs';
import { startNotificationService, withDownloadFolder } from './desktop.mjs';
import { DOMAIN, newProfile, nextPage, site, startShell, until } from './harness.mjs';

describe('downloads', () => {
  let service;
  let shell;
  let page;
  let folder;

  before(async () => {
    service = await startNotificationService();
    const profile = newProfile();
    folder = withDownloadFolder(profile);
    shell = startShell({ profile, env: service.env });
    const main = await shell.mainPage();
    const since = site.mark();
    await main.fire(`location.assign('https://${DOMAIN}/capabilities')`);
    page = await nextPage('/capabilities', since);
  });

  // Starts a download and waits for the desktop to be told how it ended.
  async function download(url, ended = 'Download finished') {
    const before = service.shown().length;
    await page.act(`return download(${JSON.stringify(url)})`);
    return until(() => service.shown().slice(before).find((n) => n.title.startsWith('Download ')),
      { what: `the end of ${url}` }).then((n) => {
      assert.equal(n.title, ended, `${url}: ${n.body}`);
      return n.body;
    });
  }

  after(() => shell.stop());

  test('the bytes land in the download folder; a second of the same name is numbered', async () => {
    assert.equal(await download('/download/report.txt'), 'report.txt');
    assert.equal(await download('/download/report.txt'), 'report (1).txt');
    for (const name of ['report.txt', 'report (1).txt']) {
      assert.deepEqual(readFileSync(join(folder, name)), downloadBytes('report.txt'), name);
    }
  });

  test('a hostile suggested name stays inside the folder', async () => {
    const hostile = { 'dotdot.txt': '../../x', 'slash.txt': 'a/b', 'controls.txt': 'c\u0001\u001b[31m\u0000d.txt' };
    const before = new Set(readdirSync(folder));
    for (const [name, suggest] of Object.entries(hostile)) {
      const saved = await download(`/download/${name}?suggest=${encodeURIComponent(suggest)}`);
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

  test('an aborted download leaves nothing under its name', async () => {
    const since = site.mark();
    await page.act("return download('/download/aborted.bin?hold=cut-1')");
    await site.waitFor((e) => e.type === 'download-held' && e.token === 'cut-1', { since, what: 'half the file' });
    // The bytes so far go to a partial file under a name of its own.
    const partial = await until(() => readdirSync(folder).find((n) => n.startsWith('aborted.bin.')),
      { what: 'the partial file' });
    assert.match(partial, /\.part/);
    assert.ok(!existsSync(join(folder, 'aborted.bin')));
    // The connection drops and the user quits. (This WebKitGTK does not report
    // a dropped connection as a failed download; it waits.)
    await site.abort('cut-1');
    await shell.stop();
    assert.ok(!existsSync(join(folder, 'aborted.bin')), readdirSync(folder).join(', '));
  });
});
