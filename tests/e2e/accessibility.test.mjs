// What a screen reader finds of the shell, read from the accessibility bus as
// a desktop session runs it, and what a user reaches with the keyboard alone.
// GTK before 4.14 cannot hand the web process's tree to the bus: there the
// pages themselves are checked by keys only.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { doAction, find, findButton, isButton, nodes, PAGES_READABLE, readTree, startAccessibilityBus } from './accessibility_bus.mjs';
import { IDENTIFIER, visitor } from './desktop.mjs';
import { descendants, DOMAIN, MAIN_PATH, newProfile, newWindow, nextPage, site, startShell, startShellOnScreen, until } from './harness.mjs';
import { activeWindow } from './x11.mjs';

let bus;
before(async () => { bus = await startAccessibilityBus(); });
after(() => bus?.close());

// Keys pressed one after another, as a user types them.
const key = (...names) => execFileSync('xdotool', ['key', '--clearmodifiers', ...names]);

// The tree of `shell` once `check` holds for it.
const treeWhen = (shell, check, what) => until(() => {
  const tree = readTree(shell.pid);
  return tree && check(tree) && tree;
}, { what });

const frames = (tree) => tree.children.filter((n) => n.role === 'frame');

// What a screen reader reads of a page: its headings, buttons, links and
// entries, by name.
function readable(node) {
  const named = (test) => nodes(node).filter(test).map((n) => n.name);
  return {
    headings: named((n) => n.role === 'heading'),
    buttons: named(isButton),
    entries: nodes(node).filter((n) => n.role === 'entry').length,
  };
}

describe('windows and pages', () => {
  test('each window is a frame named "Varnel" under one application named after the identifier', async () => {
    const { shell, main } = await startShellOnScreen();
    try {
      const known = shell.windows().map((w) => w.id);
      const since = site.mark();
      await main.act("document.getElementById('open-general').click()");
      const room = await nextPage('/room/general', since);
      await newWindow(shell, known, 'the room window');

      const tree = await treeWhen(shell, (t) => frames(t).length === 2, 'two frames on the bus');
      assert.equal(tree.role, 'application');
      assert.equal(tree.name, IDENTIFIER);
      assert.deepEqual(frames(tree).map((f) => f.name), ['Varnel', 'Varnel']);
      if (!PAGES_READABLE) return;

      const [mainFrame, roomFrame] = frames(tree);
      const home = readable(mainFrame);
      assert.ok(home.headings.includes('Welcome to Orvane'), JSON.stringify(home));
      assert.ok(home.buttons.includes('Sign in'), JSON.stringify(home));
      assert.ok(home.entries >= 1, JSON.stringify(home));
      const chat = readable(roomFrame);
      assert.ok(chat.buttons.includes('Send'), JSON.stringify(chat));
      assert.ok(chat.entries >= 1, JSON.stringify(chat));
      assert.ok(room.client, 'the room page reported itself');

      // A link pressed through the bus does what a click does.
      const link = find(mainFrame, 'link', 'About this device');
      assert.ok(link?.actions?.length, JSON.stringify(link));
      const pressed = site.mark();
      doAction(shell.pid, link, link.actions[0]);
      await nextPage('/about', pressed, 'the page the link leads to');
    } finally {
      await shell.stop();
    }
  });
});

describe("the shell's own pages", { skip: !PAGES_READABLE && 'GTK before 4.14 hands no page to the bus' }, () => {
  after(() => site.setUp(true));

  // Presses the page's button `name` through the bus, and waits for the main
  // page that it loads.
  async function pressForMainPage(shell, name) {
    const tree = await treeWhen(shell, (t) => findButton(t, name), `the button ${name} on the bus`);
    const [page] = frames(tree);
    assert.equal(readable(page).headings.length, 1, JSON.stringify(readable(page)));
    const button = findButton(page, name);
    assert.ok(button.actions?.length, JSON.stringify(button));
    const since = site.mark();
    doAction(shell.pid, button, button.actions[0]);
    await nextPage(MAIN_PATH, since, 'the main page');
  }

  test('the offline page reads as a heading and a Retry button that the bus presses', async () => {
    await site.setUp(false);
    const shell = startShell();
    try {
      await until(() => /^failed to load page in window main: /m.test(shell.stderr()), { what: 'the failed load' });
      await site.setUp(true);
      await pressForMainPage(shell, 'Retry');
    } finally {
      await shell.stop();
    }
  });

  test('the page shown after two crashes reads as a heading and a Reload button that the bus presses', async () => {
    const shell = startShell();
    try {
      let since = shell.since;
      for (const death of ['reloading the page', 'showing the recovery page']) {
        await nextPage(MAIN_PATH, since, 'the main page');
        since = site.mark();
        const [web] = descendants(shell.pid).filter((p) => p.comm.startsWith('WebKitWebProces'));
        process.kill(web.pid, 'SIGKILL');
        await until(() => shell.stderr().includes(`web process ended in window main: ${death}`), { what: death });
      }
      await pressForMainPage(shell, 'Reload');
    } finally {
      await shell.stop();
    }
  });
});

const QUESTION = `Allow https://${DOMAIN} to use your microphone and camera?`;

// Has the page of `shell` ask for the microphone and camera, from a fresh
// page (the engine itself refuses a document again what it refused once);
// resolves with what the page got.
async function askForCapture(go) {
  const since = site.mark();
  const { page } = await go(`https://${DOMAIN}/capabilities`);
  await site.waitFor((e) => e.type === 'capabilities' && e.client === page.client, { since });
  return page.act('return await capture()');
}

// The prompt of `shell`, once on screen: its X window and its node on the bus.
async function promptOf(shell) {
  const id = await until(() => shell.windows().find((w) => w.title === QUESTION)?.id, { what: 'the prompt' });
  const tree = await treeWhen(shell, (t) => find(t, 'dialog'), 'the prompt on the bus');
  return { id, dialog: find(tree, 'dialog') };
}

describe('the permission prompt', () => {
  test('is a dialog that reads its whole question, and the keyboard alone answers it', async () => {
    const shell = startShell({ env: { VARNEL_MOCK_CAPTURE_DEVICES: '1' } });
    try {
      const go = visitor(await shell.mainPage());
      // The prompt opens with the focus on its safe answer. (GTK 4.8 does
      // not mark a dialog active on the bus: X says which window has the focus.)
      const prompt = async () => {
        const { id } = await promptOf(shell);
        await until(() => activeWindow() === id, { what: 'the prompt to take the focus' });
        const tree = await treeWhen(shell, (t) => findButton(find(t, 'dialog'), 'Deny')?.states.includes('focused'),
          'the focus on Deny');
        return find(tree, 'dialog');
      };
      const focusedButton = () => nodes(find(readTree(shell.pid), 'dialog'))
        .find((n) => isButton(n) && n.states.includes('focused'))?.name;
      // A prompt takes no answer in its first moments: press until it goes.
      const answerWith = (name) => until(() => {
        if (!find(readTree(shell.pid), 'dialog')) return true;
        key(name);
        return false;
      }, { what: `${name} to answer the prompt` });

      let captured = askForCapture(go);
      const dialog = await prompt();
      assert.equal(dialog.name, QUESTION);
      assert.equal(dialog.description, 'Your answer is remembered for this site.');
      assert.deepEqual(nodes(dialog).filter(isButton).map((n) => n.name), ['Deny', 'Allow']);
      // Escape closes it and denies once.
      await answerWith('Escape');
      assert.equal(await captured, 'NotAllowedError');

      captured = askForCapture(go);
      await prompt();
      // Tab reaches each button and comes round again; Enter answers with the focused one.
      key('Tab');
      await until(() => focusedButton() === 'Allow', { what: 'Tab to reach Allow' });
      key('Tab');
      await until(() => focusedButton() === 'Deny', { what: 'Tab to come round to Deny' });
      key('shift+Tab');
      await until(() => focusedButton() === 'Allow', { what: 'Shift+Tab to go back to Allow' });
      await answerWith('Return');
      assert.deepEqual(await captured, ['audio', 'video']);
      // The focus goes back to the window that asked, not nowhere.
      const [main] = shell.windows();
      await until(() => activeWindow() === main.id, { what: 'the focus back on the main window' });
    } finally {
      await shell.stop();
    }
  });
});

// The screen's pixels in `box` of window `id`: the height of what is drawn
// darker than the middle grey, and the lightest and darkest linear luminance.
function pixels(id, [x, y, width, height]) {
  const file = join(process.env.SANDBOX_DIR, `window-${id}.png`);
  execFileSync('import', ['-window', String(id), file]);
  const crop = ['-crop', `${width}x${height}+${x}+${y}`, '+repage'];
  const ink = execFileSync('convert', [file, ...crop, '-colorspace', 'gray', '-threshold', '50%', '-trim',
    '-format', '%h', 'info:'], { encoding: 'utf8' });
  const [lightest, darkest] = execFileSync('convert', [file, ...crop, '-colorspace', 'LinearGray',
    '-format', '%[fx:maxima] %[fx:minima]', 'info:'], { encoding: 'utf8' }).split(' ').map(Number);
  return { ink: Number(ink), lightest, darkest };
}

const contrast = (a, b) => (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);

describe("the desktop's contrast and text size", () => {
  // How the prompt is drawn under the desktop's GTK settings and X resources.
  async function promptDrawn({ settings = '', resources = '' } = {}) {
    const profile = newProfile();
    mkdirSync(join(profile.dirs.config, 'gtk-4.0'));
    writeFileSync(join(profile.dirs.config, 'gtk-4.0', 'settings.ini'), `[Settings]\n${settings}`);
    execFileSync('xprop', ['-root', '-format', 'RESOURCE_MANAGER', '8s', '-set', 'RESOURCE_MANAGER', resources]);
    const shell = startShell({ profile, env: { VARNEL_MOCK_CAPTURE_DEVICES: '1' } });
    try {
      const go = visitor(await shell.mainPage());
      askForCapture(go).catch(() => {}); // the page goes with the shell
      const { id, dialog } = await promptOf(shell);
      const [question] = nodes(dialog).filter((n) => n.role === 'label');
      const buttons = nodes(dialog).find((n) => n.children?.some(isButton));
      // The buttons' top edge, a row that their outline draws and no text crosses.
      const [x, y, width] = buttons.extents;
      return { text: pixels(id, question.extents).ink, edge: pixels(id, [x, y, width, 1]) };
    } finally {
      await shell.stop();
    }
  }

  after(() => execFileSync('xprop', ['-root', '-remove', 'RESOURCE_MANAGER']));

  test('a high-contrast theme outlines the prompt\'s buttons for the eye; large text enlarges its text', async () => {
    const plain = await promptDrawn();
    const highContrast = await promptDrawn({ settings: 'gtk-theme-name=HighContrast\n' });
    // Large text, as a desktop sets it on X11: 1.5 times the usual 96 dots per inch.
    const large = await promptDrawn({ resources: 'Xft.dpi:\t144\n' });

    // What makes a control's edge visible to the low-sighted: 3 to 1.
    const outline = ({ edge }) => contrast(edge.lightest, edge.darkest);
    assert.ok(outline(highContrast) >= 3, `high contrast: ${outline(highContrast)}`);
    assert.ok(outline(highContrast) > outline(plain), `plain ${outline(plain)}, high contrast ${outline(highContrast)}`);
    assert.ok(large.text >= plain.text * 1.3, `text ${plain.text} px high, large ${large.text} px`);
  });
});

describe('the keyboard alone', () => {
  after(() => site.setUp(true));

  // The colour at the corner of window `id`, where the shell's own pages show
  // their dark background and the site's pages their light one.
  const cornerColour = (id) => {
    const file = join(process.env.SANDBOX_DIR, `corner-${id}.png`);
    execFileSync('import', ['-window', String(id), file]);
    return execFileSync('convert', [file, '-format', '%[pixel:p{6,120}]', 'info:'], { encoding: 'utf8' }).trim();
  };
  // The engine reports no paint to the outside: the screen says which page is
  // up, so that keys meant for the next one never reach the last.
  const showsOwnPage = (window, own = true) => until(() => (cornerColour(window.id) === 'srgb(2,6,23)') === own,
    { what: own ? "the shell's own page on screen" : "the site's page on screen" });

  // A shell whose main window shows the offline page and has the focus.
  async function offlineShell() {
    await site.setUp(false);
    const shell = startShell();
    await until(() => /^failed to load page in window main: /m.test(shell.stderr()), { what: 'the failed load' });
    const window = await until(() => shell.windows().find((w) => w.viewable), { what: 'the main window' });
    await until(() => activeWindow() === window.id, { what: 'the main window to have the focus' });
    await showsOwnPage(window);
    return { shell, window };
  }

  const failures = (shell) => shell.stderr().match(/^failed to load page in window main: /gm)?.length ?? 0;

  // Takes the main page of `shell` down with the site: `keys` reload it, and
  // the offline page comes instead.
  async function reloadWhileDown(shell, window, ...keys) {
    const before = failures(shell);
    await site.setUp(false);
    key(...keys);
    await until(() => failures(shell) > before, { what: `${keys.join(' ')} to reload the page` });
    await showsOwnPage(window);
  }

  // From the button, which has the focus as the page opens, Tab leaves the
  // page for the window and the next one comes round to the button again,
  // either way, as often as the user goes round.
  test("the offline page's Retry: Tab comes round to it, Enter or Space presses it; F5 and Ctrl+R reload", async () => {
    const { shell, window } = await offlineShell();
    try {
      // Each way loads the desktop page again.
      const ways = [['Tab', 'Tab', 'Return'], ['shift+Tab', 'shift+Tab', 'space'],
        ['Tab', 'Tab', 'Tab', 'Tab', 'Return'], ['F5'], ['ctrl+r']];
      for (const [index, keys] of ways.entries()) {
        if (index > 0) await reloadWhileDown(shell, window, index % 2 ? 'F5' : 'ctrl+r');
        await site.setUp(true);
        const since = site.mark();
        key(...keys);
        await nextPage(MAIN_PATH, since, `the main page after ${keys.join(' ')}`);
        await showsOwnPage(window, false);
      }
    } finally {
      await shell.stop();
    }
  });

  const recoveryPages = (shell) => shell.stderr().match(/^web process ended in window main: showing the recovery page/gm)
    ?.length ?? 0;
  const killWebProcess = (shell) => {
    const [web] = descendants(shell.pid).filter((p) => p.comm.startsWith('WebKitWebProces'));
    process.kill(web.pid, 'SIGKILL');
  };

  test('the page shown after two crashes: Tab comes round to Reload and Enter presses it; F5 reloads too', async () => {
    const { shell, window } = await startShellOnScreen();
    try {
      await until(() => activeWindow() === window.id, { what: 'the main window to have the focus' });
      // The first death reloads the page; each one after it within the minute shows the recovery page.
      let since = site.mark();
      killWebProcess(shell);
      await nextPage(MAIN_PATH, since, 'the main page reloaded after the first death');
      await showsOwnPage(window, false);
      for (const keys of [['Tab', 'Tab', 'Return'], ['F5']]) {
        const shown = recoveryPages(shell);
        killWebProcess(shell);
        await until(() => recoveryPages(shell) > shown, { what: 'the recovery page' });
        await showsOwnPage(window);
        since = site.mark();
        key(...keys);
        await nextPage(MAIN_PATH, since, `the main page after ${keys.join(' ')}`);
        await showsOwnPage(window, false);
      }
    } finally {
      await shell.stop();
    }
  });

  test('Ctrl+P opens the print dialog with the focus in it; Escape closes it and the focus comes back', async () => {
    const { shell, window } = await startShellOnScreen();
    try {
      await until(() => activeWindow() === window.id, { what: 'the main window to have the focus' });
      key('ctrl+p');
      const dialog = await newWindow(shell, [window.id], 'the print dialog');
      await until(() => activeWindow() === dialog.id, { what: 'the print dialog to take the focus' });
      await until(() => {
        if (!shell.windows().some((w) => w.id === dialog.id)) return true;
        if (activeWindow() === dialog.id) key('Escape');
        return false;
      }, { what: 'Escape to close the print dialog' });
      await until(() => activeWindow() === window.id, { what: 'the focus back on the main window' });
    } finally {
      await shell.stop();
    }
  });
});
