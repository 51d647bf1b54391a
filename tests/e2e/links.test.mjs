// Foreign links leave through the system's default handler, which here is the
// open recorder named by the profile's mimeapps.list.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFileSync } from 'node:fs';
import { join } from 'node:path';
import { before, describe, test } from 'node:test';
import { clickIn } from './desktop.mjs';
import {
  DOMAIN, FOREIGN, clickElement, newProfile, opened, openedAfter, pageOf, site, startShellOnScreen, until,
} from './harness.mjs';
import { activateWindow, activeWindow } from './x11.mjs';

// Links of other schemes go to the program the desktop names for them, once
// the user agrees; here that program is the recorder for a scheme of the
// tests' own and, as a trap, for file: links.
const TEST_SCHEME = 'x-varnel-test';
const QUESTION = `Open this ${TEST_SCHEME} link with Open recorder?`;

function linkQuestions(shell) {
  try {
    // Quiet: a window going while xdotool walks the tree makes it complain.
    return execFileSync('xdotool', ['search', '--all', '--pid', String(shell.pid), '--name', '^Open this '],
      { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).split('\n').filter(Boolean).map(Number);
  } catch {
    return []; // none
  }
}

// Waits for the shell's question before a link leaves, presses `keys` in it
// as a user at the keyboard would, and waits for it to go. Returns its title.
async function answerQuestion(shell, keys) {
  const [id] = await until(() => { const ids = linkQuestions(shell); return ids.length && ids; },
    { what: 'the question before the link leaves' });
  const title = execFileSync('xdotool', ['getwindowname', String(id)], { encoding: 'utf8' }).trim();
  activateWindow(id);
  await until(() => activeWindow() === id, { what: 'the question to take the focus' });
  execFileSync('xdotool', ['key', '--clearmodifiers', keys]);
  await until(() => !linkQuestions(shell).includes(id), { what: 'the question to close' });
  return title;
}

// Adds a link to the page's list of links elsewhere, as a chat message would carry it.
const addLink = (page, id, href, target = '') => page.act(`const item = document.createElement('li');
  const link = Object.assign(document.createElement('a'), { id: ${JSON.stringify(id)}, href: ${JSON.stringify(href)},
    target: ${JSON.stringify(target)}, textContent: ${JSON.stringify(id)} });
  item.append(link);
  document.querySelector('.links').append(item);`);

describe('foreign links', () => {
  let shell;
  let main;
  let window;

  before(async () => {
    const profile = newProfile();
    appendFileSync(join(profile.dirs.config, 'mimeapps.list'),
      [TEST_SCHEME, 'file'].map((scheme) => `x-scheme-handler/${scheme}=open-recorder.desktop\n`).join(''));
    ({ shell, main, window } = await startShellOnScreen({ profile }));
  });

  const links = [
    ['a web link with an ampersand and a percent escape', '#foreign-link', `https://${FOREIGN}/news?id=7&ref=orvane%20app`],
    ['a mail link', '#mail-link', `mailto:help@${DOMAIN}?subject=Hello%20there&body=a%26b`],
  ];
  for (const [name, selector, url] of links) {
    test(`${name} reaches the default handler as one unchanged argument; the page stays`, async () => {
      const since = site.mark();
      const before = await main.act('return location.href');
      await clickElement(main, window, selector);
      const { argv } = await site.waitFor((e) => e.type === 'opened', { since, what: 'the default handler' });
      assert.deepEqual(argv, [url]);
      assert.deepEqual(await openedAfter(main, since), [[url]], 'opened once');
      assert.equal(await main.act('return location.href'), before);
      const seen = site.all((e) => (e.type === 'click' && e.client === main.client) || e.type === 'pagehide' ||
        (e.type === 'hello' && e.top), since);
      assert.deepEqual(seen, [], 'the page saw no click and did not navigate');
    });
  }

  test('a foreign address given to send("open-room-window") goes out as well', async () => {
    const since = site.mark();
    const url = `https://www.${FOREIGN}/a?b=1&c=%41`;
    await main.act(`window.electron.send('open-room-window', { url: ${JSON.stringify(url)} })`);
    // Each open starts its own recorder, so reports may come in either order:
    // wait for this one before the sentinel's.
    await site.waitFor((e) => e.type === 'opened' && e.argv.includes(url), { since, what: 'the default handler' });
    assert.deepEqual(await openedAfter(main, since), [[url]]);
    assert.equal(shell.windows().length, 1, 'no room window');
  });

  test('a link of another scheme asks first, naming the scheme and the program; Open hands it over once', async () => {
    const since = site.mark();
    const url = `${TEST_SCHEME}://chat.example/room?join&x=%41`;
    await addLink(main, 'test-scheme-link', url);
    await clickElement(main, window, '#test-scheme-link');
    assert.equal(await answerQuestion(shell, 'alt+o'), QUESTION);
    await site.waitFor((e) => e.type === 'opened' && e.argv.includes(url), { since, what: 'the default handler' });
    assert.deepEqual(await openedAfter(main, since), [[url]]);
  });

  test('a clicked link of another scheme with no host, as a chat message carries an address, asks first too',
    async () => {
      const since = site.mark();
      const url = `${TEST_SCHEME}:someone@chat.example`;
      await addLink(main, 'hostless-scheme-link', url);
      await clickElement(main, window, '#hostless-scheme-link');
      assert.equal(await answerQuestion(shell, 'alt+o'), QUESTION);
      await site.waitFor((e) => e.type === 'opened' && e.argv.includes(url), { since, what: 'the default handler' });
      assert.deepEqual(await openedAfter(main, since), [[url]]);
      assert.equal(shell.windows().length, 1, 'no room window');
    });

  const refusals = [['Cancel', 'alt+c'], ['Escape', 'Escape'], ['Enter on the default button', 'Return'],
    ['closing the dialog', 'alt+F4']];
  for (const [how, keys] of refusals) {
    test(`${how} hands the link to nobody`, async () => {
      const since = site.mark();
      await main.act(`window.open('${TEST_SCHEME}:someone@chat.example')`);
      assert.equal(await answerQuestion(shell, keys), QUESTION);
      assert.deepEqual(await openedAfter(main, since), []);
    });
  }

  test('a file link is refused without a question, though the desktop has a program for it; one question at a time',
    async () => {
      const since = site.mark();
      // The question for the second link is the first one shown: the file
      // link, handled before it, raised none. The third arrives while the
      // second waits, and is dropped.
      await main.act(`window.open('file:///etc/hostname');
        window.open('${TEST_SCHEME}:second@chat.example'); window.open('${TEST_SCHEME}:third@chat.example')`);
      await until(() => /another link is waiting for an answer/.test(shell.stderr()),
        { what: 'the third link dropped' });
      assert.equal(await answerQuestion(shell, 'alt+o'), QUESTION);
      await site.waitFor((e) => e.type === 'opened' && e.argv.includes(`${TEST_SCHEME}:second@chat.example`),
        { since, what: 'the default handler' });
      assert.deepEqual(await openedAfter(main, since), [[`${TEST_SCHEME}:second@chat.example`]]);
      assert.equal(linkQuestions(shell).length, 0, 'no question for the third');
      assert.match(shell.stderr(), /failed to open external url: scheme "file" is not allowed/);
    });

  test('a mail link opened with a middle click reaches the default handler', async () => {
    const since = site.mark();
    const url = `mailto:middle@${DOMAIN}?subject=From%20the%20middle`;
    await addLink(main, 'middle-mail-link', url);
    await clickElement(main, window, '#middle-mail-link', 2);
    await site.waitFor((e) => e.type === 'opened' && e.argv.includes(url), { since, what: 'the default handler' });
    assert.deepEqual(await openedAfter(main, since), [[url]]);
  });

  test('a mail link with a blank target in the foreign frame reaches the default handler', async () => {
    const since = site.mark();
    const url = `mailto:widget@${FOREIGN}?subject=Status`;
    const frame = pageOf(await site.waitFor((e) => e.type === 'hello' && !e.top && e.path === '/widget',
      { since: shell.since, what: 'the foreign frame' }));
    await main.act("document.querySelector('#widget').scrollIntoView({ block: 'center' })");
    await frame.act(`document.body.prepend(Object.assign(document.createElement('a'),
      { id: 'blank-mail-link', href: ${JSON.stringify(url)}, target: '_blank', textContent: 'Write to us' }))`);
    await clickIn(window, frame, '#blank-mail-link', { top: main, frame: '#widget' });
    await site.waitFor((e) => e.type === 'opened' && e.argv.includes(url), { since, what: 'the default handler' });
    assert.deepEqual(await openedAfter(main, since), [[url]]);
  });

  test('an own link navigates inside the window and hands nothing out', async () => {
    const since = site.mark();
    await clickElement(main, window, '#about-link');
    await site.waitFor((e) => e.type === 'hello' && e.path === '/about', { since, what: 'the about page' });
    assert.deepEqual(opened(since), []);
    assert.equal(shell.windows().length, 1);
  });
});
