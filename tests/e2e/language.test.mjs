// The shell in the desktop's language: under an Arabic locale its prompt,
// its own pages and its download notifications are Arabic and laid out right
// to left (checked on the screen's pixels); under C.UTF-8 the same runs give
// English, left to right. Arabic is spell-checked whatever the language. The Arabic locale is compiled by the test itself
// with localedef into a folder of its own (LOCPATH), from the locales
// package's source: the machine need not have it generated, and nothing is
// written outside the sandbox's folder.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { before, describe, test } from 'node:test';
import { startNotificationService, visitor, withDownloadFolder } from './desktop.mjs';
import { DOMAIN, SHELL, descendants, newProfile, nextPage, site, startShell, until } from './harness.mjs';
import { activateWindow, pointer } from './x11.mjs';

const SHOTS = join(dirname(SHELL), 'tests/e2e/language');
const FSI = '\u2068';
const PDI = '\u2069';

const LANGUAGES = [
  {
    name: 'Arabic',
    tag: 'ar',
    env: { LANG: 'ar_EG.UTF-8' },
    rtl: true,
    question: `أتسمح لـ ${FSI}https://${DOMAIN}${PDI} باستخدام الميكروفون والكاميرا؟`,
    downloading: 'جارٍ التنزيل',
    cancel: 'إلغاء',
    finished: 'اكتمل التنزيل',
    failed: 'فشل التنزيل',
    cannotCreate: (folder) => `${FSI}report.txt${PDI}: تعذّر إنشاء ${FSI}${folder}${PDI}`,
  },
  {
    name: 'English',
    tag: 'en',
    env: { LANG: 'C.UTF-8' },
    rtl: false,
    question: `Allow https://${DOMAIN} to use your microphone and camera?`,
    downloading: 'Downloading',
    cancel: 'Cancel',
    finished: 'Download finished',
    failed: 'Download failed',
    cannotCreate: (folder) => `report.txt: cannot create ${folder}`,
  },
];

let locales;
let notifications;
before(async () => {
  locales = join(process.env.SANDBOX_DIR, `locales-${process.pid}`);
  mkdirSync(locales, { recursive: true });
  execFileSync('localedef', ['-i', 'ar_EG', '-f', 'UTF-8', join(locales, 'ar_EG.UTF-8')]);
  mkdirSync(SHOTS, { recursive: true });
  notifications = await startNotificationService();
});

// The desktop's language comes from these alone: nothing of the test's own
// environment may decide it.
const localeEnv = (language) => ({ LOCPATH: locales, LANGUAGE: '', LC_ALL: '', LC_MESSAGES: '', ...language.env });

// A window's pixels: width, height and RGB bytes; saved as `file` when given.
function pixels(id, file = join(process.env.SANDBOX_DIR, `language-${id}.png`)) {
  execFileSync('import', ['-window', String(id), file]);
  const [width, height] = execFileSync('identify', ['-format', '%w %h', file], { encoding: 'utf8' })
    .split(' ').map(Number);
  const rgb = execFileSync('convert', [file, '-depth', '8', 'rgb:-'], { maxBuffer: 64 << 20 });
  const at = (x, y) => [...rgb.subarray((y * width + x) * 3, (y * width + x) * 3 + 3)];
  return { width, height, at, file };
}

const differs = (a, b) => Math.abs(a[0] - b[0]) + Math.abs(a[1] - b[1]) + Math.abs(a[2] - b[2]) > 40;

// Runs of columns in row `y` that differ from `background`, merged across
// gaps narrower than `gap`: [[from, to], ...], left to right.
function runs(image, y, background, gap = 8) {
  const found = [];
  for (let x = 0; x < image.width; x += 1) {
    if (!differs(image.at(x, y), background)) continue;
    const last = found[found.length - 1];
    if (last && x - last[1] < gap) last[1] = x;
    else found.push([x, x]);
  }
  return found;
}

// The prompt's layout as the screen shows it: its row of buttons (the
// lowest band of drawn rows) with each button's middle, and, for each line
// of text above, how far it stays from the left and from the right edge.
function promptLayout(image) {
  const background = image.at(Math.floor(image.width / 2), image.height - 4);
  const drawn = (y) => runs(image, y, background).length > 0;
  let bottom = image.height - 5;
  while (bottom > 0 && !drawn(bottom)) bottom -= 1;
  let top = bottom;
  while (top > 0 && drawn(top - 1)) top -= 1;
  // The buttons' top borders.
  const buttons = runs(image, top, background, 6).map(([from, to]) => Math.floor((from + to) / 2));
  // Each line of text above the buttons: a band of drawn rows.
  const lines = [];
  let line = null;
  for (let y = 0; y < top - 4; y += 1) {
    const drawnRuns = runs(image, y, background, 40);
    if (!drawnRuns.length) {
      line = null;
      continue;
    }
    if (!line) lines.push(line = { left: image.width, right: image.width });
    line.left = Math.min(line.left, drawnRuns[0][0]);
    line.right = Math.min(line.right, image.width - 1 - drawnRuns[drawnRuns.length - 1][1]);
  }
  return { buttons, row: Math.floor((top + bottom) / 2), lines };
}

// The blue button of a local page, and the page's box around it: where the
// button sits, from the box's middle (positive: right of it), and its middle.
function localPageButton(image) {
  const blue = (p) => p[0] < 80 && p[1] > 60 && p[1] < 130 && p[2] > 180;
  for (let y = 0; y < image.height; y += 2) {
    let from = -1;
    let to = -1;
    for (let x = 0; x < image.width; x += 1) {
      if (!blue(image.at(x, y))) continue;
      if (from < 0) from = x;
      to = x;
    }
    if (from < 0 || to - from < 30) continue;
    // The box (#0f172a) around the button, on the button's middle row.
    const middle = y + 10;
    const box = (p) => Math.abs(p[0] - 15) + Math.abs(p[1] - 23) + Math.abs(p[2] - 42) < 12;
    let left = 0;
    while (left < from && !box(image.at(left, middle))) left += 1;
    let right = image.width - 1;
    while (right > to && !box(image.at(right, middle))) right -= 1;
    if (left >= from || right <= to) return null; // not drawn yet
    return { offset: (from + to) / 2 - (left + right) / 2, x: Math.round((from + to) / 2), y: middle };
  }
  return null;
}

const LOCAL_PAGE = [2, 6, 23];

const untilLine = (shell, pattern, what) => until(() => pattern.test(shell.stderr()), { timeout: 60000, what });

// Resolves once the window shows one of the host's local pages, with its
// button's place.
async function localPageShown(window, file) {
  return until(() => {
    const image = pixels(window.id, file);
    if (differs(image.at(6, 120), LOCAL_PAGE)) return null;
    return localPageButton(image);
  }, { timeout: 60000, what: 'a local page' });
}

for (const language of LANGUAGES) {
  describe(`the shell in ${language.name}`, () => {
    let shell;
    let window;
    let folder;
    let go;

    before(async () => {
      const profile = newProfile();
      folder = withDownloadFolder(profile);
      shell = startShell({ profile, env: { ...localeEnv(language), ...notifications.env,
        VARNEL_MOCK_CAPTURE_DEVICES: '1' } });
      go = visitor(await shell.mainPage());
      window = await until(() => shell.windows().find((w) => w.viewable), { what: 'the main window' });
    });

    test('the permission prompt asks in the language, mirrored: text from the line\'s start, Allow at its far end', async () => {
      const { page } = await go(`https://${DOMAIN}/capabilities`);
      const captured = page.act('return await capture()');
      const prompt = await until(() => shell.windows().find((w) => w.viewable && w.id !== window.id),
        { what: 'the prompt' });
      assert.equal(prompt.title, language.question);
      activateWindow(prompt.id);
      const shot = join(SHOTS, `prompt-${language.tag}.png`);
      // Once drawn: its two buttons on the screen.
      const { image, layout } = await until(() => {
        const drawn = pixels(prompt.id, shot);
        const found = promptLayout(drawn);
        return found.buttons.length === 2 && { image: drawn, layout: found };
      }, { what: `the prompt's two buttons in ${shot}` });
      // The buttons sit at the line's end, and the text starts at its start.
      const [first, second] = layout.buttons;
      const middle = image.width / 2;
      if (language.rtl) {
        assert.ok(second < middle, `buttons on the left in ${shot}: ${layout.buttons}`);
        assert.ok(layout.lines.some((l) => l.left > l.right + 20), `text flush right in ${shot}`);
        assert.ok(!layout.lines.some((l) => l.right > l.left + 20), `no text flush left in ${shot}`);
      } else {
        assert.ok(first > middle, `buttons on the right in ${shot}: ${layout.buttons}`);
        assert.ok(layout.lines.some((l) => l.right > l.left + 20), `text flush left in ${shot}`);
        assert.ok(!layout.lines.some((l) => l.left > l.right + 20), `no text flush right in ${shot}`);
      }
      // Allow is the button at the far end: left in Arabic, right in English.
      const allow = language.rtl ? first : second;
      await until(() => {
        if (!shell.windows().some((w) => w.id === prompt.id)) return true;
        pointer.moveTo(prompt.x + allow, prompt.y + layout.row);
        pointer.click();
        return false;
      }, { what: 'the prompt to take the click' });
      assert.deepEqual(await captured, ['audio', 'video'], 'the button clicked was Allow');
    });

    test('download notifications are in the language', async () => {
      const { page } = await go(`https://${DOMAIN}/capabilities`);
      const since = notifications.shown().length;
      const shown = (title) => until(() => notifications.shown().slice(since).find((n) => n.title === title),
        { what: `the notification "${title}"` });
      await page.fire("downloadHere('/download/report.txt')");
      const started = await shown(language.downloading);
      assert.equal(started.body, 'report.txt');
      assert.match(started.actions, new RegExp(`"${language.cancel}"`));
      assert.equal((await shown(language.finished)).body, 'report.txt');

      // The folder cannot be made: a file holds its name.
      rmSync(folder, { recursive: true });
      writeFileSync(folder, '');
      await page.fire("downloadHere('/download/report.txt')");
      assert.equal((await shown(language.failed)).body, language.cannotCreate(folder));
      // The standard error keeps its English words, which scripts look for.
      await untilLine(shell, /^download failed: report\.txt: cannot create /m, 'the error line');
    });

    test('the offline page and the crash page are laid out in the language\'s direction', async (t) => {
      t.after(() => site.setUp(true));
      // The window's next page waits at the site, which then goes down.
      const token = `offline-${language.tag}`;
      const held = `https://${DOMAIN}/redirect/held?to=${encodeURIComponent('/desktop')}&hold=${token}`;
      const { page } = await go(`https://${DOMAIN}/capabilities`);
      let since = site.mark();
      await page.fire(`location.assign(${JSON.stringify(held)})`);
      await site.waitFor((e) => e.type === 'redirect-held' && e.token === token, { since, what: 'the held page' });
      await site.setUp(false);
      const offline = await localPageShown(window, join(SHOTS, `offline-${language.tag}.png`));
      // The button starts the line: right of the box's middle when right to left.
      assert.equal(offline.offset > 0, language.rtl, `Retry's side: ${offline.offset}`);
      await site.setUp(true);

      since = site.mark();
      pointer.moveTo(window.x + offline.x, window.y + offline.y);
      pointer.click();
      await site.waitFor((e) => e.type === 'redirect-held' && e.token === token, { since, what: 'the page again' });
      await site.finish(token);
      await nextPage('/desktop', since);
      // Two deaths within a minute give the recovery page.
      for (const death of ['reloading the page', 'showing the recovery page']) {
        const reloaded = site.mark();
        const [web] = descendants(shell.pid).filter((p) => p.comm.startsWith('WebKitWebProc'));
        process.kill(web.pid, 'SIGKILL');
        await untilLine(shell, new RegExp(`web process ended in window main: ${death}`), death);
        if (death === 'reloading the page') await nextPage('/desktop', reloaded);
      }
      const crashed = await localPageShown(window, join(SHOTS, `crash-${language.tag}.png`));
      assert.equal(crashed.offset > 0, language.rtl, `Reload's side: ${crashed.offset}`);
    });
  });
}

test('Arabic is spell-checked under C.UTF-8: a misspelt word is marked, a correct one is not', async () => {
  const shell = startShell({ env: localeEnv(LANGUAGES[1]) });
  const go = visitor(await shell.mainPage());
  const window = await until(() => shell.windows().find((w) => w.viewable), { what: 'the main window' });
  const { page } = await go(`https://${DOMAIN}/extras`);
  // The field empty and focused; where its first line ends, in the window.
  const field = await page.act(`const field = document.getElementById('draft');
    field.value = '';
    field.focus();
    const r = field.getBoundingClientRect();
    const style = getComputedStyle(field);
    const line = parseFloat(style.lineHeight) || parseFloat(style.fontSize) * 1.2;
    return { x: Math.round(r.left), y: Math.round(r.top), width: Math.round(r.width), height: Math.round(r.height),
      firstLineEnds: Math.round(r.top + parseFloat(style.paddingTop) + line * 1.4) };`);
  activateWindow(window.id);
  // A word of the dictionary on the first line, a misspelt one on the second,
  // entered as typing enters text (xdotool cannot type Arabic reliably).
  await page.act(`for (const text of ['كتاب', '\\n', 'كتابببة', ' ']) document.execCommand('insertText', false, text);`);
  const marked = await until(() => {
    const image = pixels(window.id, join(SHOTS, 'spelling-ar.png'));
    const rows = [];
    for (let y = field.y; y < field.y + field.height; y += 1) {
      for (let x = field.x; x < field.x + field.width; x += 1) {
        const [r, g, b] = image.at(x, y);
        // The marker's red dots, lightened by their smoothing.
        if (r > 200 && r - g > 60 && Math.abs(g - b) < 20) {
          rows.push(y);
          break;
        }
      }
    }
    return rows.length && rows;
  }, { what: 'a spelling mark' });
  assert.ok(marked.every((y) => y > field.firstLineEnds), `marks only on the second line: rows ${marked} in ${JSON.stringify(field)}`);
  await shell.stop();
});
