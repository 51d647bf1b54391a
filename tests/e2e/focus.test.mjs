// The shell keeps to its place on the desktop. A page may ask for its window
// to come forward (a chat site does on every new message), but only the user
// moves the keyboard focus away from another program: while they type there,
// the window asks for their attention instead, and a permission prompt waits
// for them to come to the shell, taking no key typed before it could be read.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { IDENTIFIER } from './desktop.mjs';
import { clickElement, newWindow, nextPage, site, startShellOnScreen, until } from './harness.mjs';
import { activateWindow, activeWindow, describeWindow, managedWindows } from './x11.mjs';

const wantsAttention = (id) => /DEMANDS_ATTENTION/.test(describeWindow(id)?.state || '');

// Another program, holding the focus as the user types in it.
async function otherProgram() {
  const known = managedWindows();
  const proc = spawn('xmessage', ['-geometry', '+1500+40', 'typing here'], { stdio: 'ignore' });
  const id = await until(() => managedWindows().find((w) => !known.includes(w)), { what: 'the other program' });
  const focus = () => until(() => {
    if (activeWindow() === id) return true;
    activateWindow(id);
    return false;
  }, { what: () => `the other program to have the focus, not ${JSON.stringify(describeWindow(activeWindow()))}` });
  await focus();
  return { id, focus, stop: () => proc.kill() };
}

describe('with another program in front', () => {
  let shell;
  let main;
  let window;
  let other;
  let room;

  before(async () => {
    ({ shell, main, window } = await startShellOnScreen({ env: { VARNEL_MOCK_CAPTURE_DEVICES: '1' } }));
    const known = [window.id];
    const since = site.mark();
    await main.act("document.getElementById('open-general').click()");
    room = { page: await nextPage('/room/general', since), window: await newWindow(shell, known, 'the room') };
    // A new window takes the focus once mapped; the other program comes after.
    await until(() => activeWindow() === room.window.id, { what: 'the room to have the focus' });
    other = await otherProgram();
  });
  after(() => other?.stop());

  const asks = [
    ['the main page calls window.focus', () => main, () => window.id, "await window.__VARNEL_IPC__.invoke('window.focus', {})"],
    ['a room sends flash-window', () => room.page, () => room.window.id, "window.electron.send('flash-window')"],
  ];
  for (const [name, page, id, code] of asks) {
    test(`${name}: the focus stays, and the window asks for attention`, async () => {
      await other.focus();
      await page().act(code);
      await until(() => wantsAttention(id()), { what: 'the window to ask for attention' });
      assert.equal(activeWindow(), other.id);
    });
  }

  test('a minimised window asked for stays minimised, asking for attention', async () => {
    await main.act("await window.__VARNEL_IPC__.invoke('window.minimize', {})");
    await until(() => describeWindow(window.id)?.iconic, { what: 'the main window to be minimised' });
    await other.focus();
    await main.act("await window.__VARNEL_IPC__.invoke('window.focus', {})");
    await until(() => wantsAttention(window.id), { what: 'the window to ask for attention' });
    assert.equal(describeWindow(window.id).iconic, true);
    assert.equal(activeWindow(), other.id);
    activateWindow(window.id);
    await until(() => activeWindow() === window.id && !wantsAttention(window.id),
      { what: 'the window, come back, to stop asking' });
  });

  test("a user's click in the main window still brings the room forward", async () => {
    activateWindow(window.id);
    await until(() => activeWindow() === window.id, { what: 'the main window to have the focus' });
    const now = describeWindow(window.id);
    await clickElement(main, now, '#open-general');
    await until(() => activeWindow() === room.window.id, { what: 'the room to take the focus' });
  });

  test('a prompt waits for the user, and takes no key typed before it could be read', async () => {
    await other.focus();
    const since = site.mark();
    await main.fire(`setTimeout(() => navigator.mediaDevices.getUserMedia({ audio: true }).then(
      () => site.report('capture', { granted: true }), (e) => site.report('capture', { granted: false, error: String(e) })), 10)`);
    await until(() => wantsAttention(window.id), { what: 'the main window to ask for attention' });
    assert.equal(activeWindow(), other.id, 'the prompt took no focus');
    // The Return the user meant for the other program.
    execFileSync('xdotool', ['key', 'Return']);

    activateWindow(window.id);
    const prompt = await until(() => {
      const id = activeWindow();
      return id && id !== window.id && /^Allow /.test(describeWindow(id)?.title || '') && id;
    }, { what: 'the prompt to show with the focus' });
    // Pressed at once, before the question could be read: it answers nothing.
    execFileSync('xdotool', ['key', 'Return']);
    // Allow, pressed until the prompt takes it.
    const answered = await until(() => {
      const done = site.all((e) => e.type === 'capture', since)[0];
      if (!done) spawn('xdotool', ['key', '--clearmodifiers', 'alt+a']);
      return done;
    }, { what: 'the page to hear the answer' });
    const answers = readFileSync(join(shell.profile.dirs.data, IDENTIFIER, 'site-permissions'), 'utf8');
    assert.equal(answered.granted, true, `${answered.error}; answers: ${answers}`);
    assert.equal(describeWindow(prompt), null);
    assert.match(answers, /allow microphone/);
    assert.doesNotMatch(answers, /deny/);
  });
});
