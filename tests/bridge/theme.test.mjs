// The light theme: stored choice, colour-scheme queries and the root's class.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { BRIDGE, SERVICE_DOMAIN as D, bridgeContext, launchBrowser, startSite } from './harness.mjs';

// Before the bridge: keep the engine's matchMedia and record storage writes.
const SPY = () => {
  window.engineMatchMedia = window.matchMedia;
  window.storageWrites = [];
  const setItem = Storage.prototype.setItem;
  Storage.prototype.setItem = function (key, value) {
    storageWrites.push([key, value]);
    return setItem.call(this, key, value);
  };
};

const FIRST_SCRIPT_PAGE = `<!doctype html><html class="dark keep"><head><script>
  window.first = { theme: localStorage.getItem('theme'), writes: storageWrites.slice() };
  document.documentElement.classList.add('added-while-parsing');
</script></head><body>theme</body></html>`;

let browser, site, context, page;

before(async () => {
  [site, browser] = await Promise.all([startSite(), launchBrowser()]);
  site.page('/first', FIRST_SCRIPT_PAGE);
  context = await bridgeContext(browser, { before: [SPY], colorScheme: 'dark' });
  page = await context.newPage();
});

after(async () => {
  await browser?.close();
  await site?.close();
});

describe('stored theme, as the page\'s first script reads it', () => {
  // [stored before the load (null: no item), whether the bridge writes]
  const rows = [['dark', true], ['system', true], ['', true], ['LIGHT', true], [null, true], ['light', false]];
  for (const [stored, writes] of rows) {
    test(`${JSON.stringify(stored)}: reads "light"${writes ? '' : ', no write'}`, async () => {
      await page.goto(site.url(D, '/seed'));
      await page.evaluate((value) => {
        if (value === null) localStorage.removeItem('theme');
        else localStorage.setItem('theme', value);
      }, stored);
      await page.goto(site.url(D, '/first'));
      assert.deepEqual(await page.evaluate(() => window.first), {
        theme: 'light',
        writes: writes ? [['theme', 'light']] : [],
      });
    });
  }
});

describe('colour-scheme queries, with dark mode emulated', () => {
  before(() => page.goto(site.url(D, '/media')));

  // [query, answer through the wrapper; `null`: the engine's own answer]
  const rows = [
    ['(prefers-color-scheme: dark)', false],
    ['(prefers-color-scheme: light)', false],
    ['(prefers-color-scheme)', false],
    ['screen and (prefers-color-scheme: dark)', false],
    ['not all and (prefers-color-scheme: light)', false],
    ['(min-width: 100px)', null],
    ['(max-width: 100px)', null],
    ['(prefers-reduced-motion: no-preference)', null],
    ['print', null],
    ['', null],
  ];
  for (const [query, answer] of rows) {
    test(`${JSON.stringify(query)} -> ${answer === null ? 'the engine\'s answer' : answer}`, async () => {
      const seen = await page.evaluate((q) => {
        const list = window.matchMedia(q);
        return {
          wrapped: list.matches,
          engine: window.engineMatchMedia(q).matches,
          isList: list instanceof MediaQueryList,
          media: list.media === window.engineMatchMedia(q).media,
        };
      }, query);
      assert.equal(seen.wrapped, answer === null ? seen.engine : answer);
      assert.ok(seen.isList && seen.media, 'still the engine\'s list');
    });
  }

  test('dark mode is really emulated', async () => {
    assert.equal(await page.evaluate(() => window.engineMatchMedia('(prefers-color-scheme: dark)').matches), true);
  });

  test('change events carry the engine\'s value; the list still reads false', async () => {
    await page.evaluate(() => {
      window.changes = [];
      window.darkList = window.matchMedia('(prefers-color-scheme: dark)');
      darkList.addEventListener('change', (event) => changes.push([event.matches, darkList.matches]));
    });
    await page.emulateMedia({ colorScheme: 'light' });
    await page.waitForFunction(() => window.changes.length === 1);
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.waitForFunction(() => window.changes.length === 2);
    assert.deepEqual(await page.evaluate(() => window.changes), [[false, false], [true, false]]);
  });
});

describe('the media-query wrapper is installed once per __qxMM', () => {
  test('the bridge run again on the same document leaves matchMedia as it was', async () => {
    await page.goto(site.url(D, '/again'));
    await page.evaluate(() => { window.wrapper = window.matchMedia; });
    await page.addScriptTag({ content: BRIDGE });
    assert.deepEqual(await page.evaluate(() => ({
      same: window.matchMedia === window.wrapper,
      dark: window.matchMedia('(prefers-color-scheme: dark)').matches,
    })), { same: true, dark: false });
  });

  test('a window that already has __qxMM keeps the engine\'s matchMedia', async () => {
    const flagged = await bridgeContext(browser, {
      before: [SPY, { content: 'window.__qxMM = true;' }],
      colorScheme: 'dark',
    });
    const tab = await flagged.newPage();
    await tab.goto(site.url(D, '/flagged'));
    assert.deepEqual(await tab.evaluate(() => ({
      engine: window.matchMedia === window.engineMatchMedia,
      dark: window.matchMedia('(prefers-color-scheme: dark)').matches,
    })), { engine: true, dark: true });
    await flagged.close();
  });
});

describe('the root element', () => {
  before(async () => {
    await page.goto(site.url(D, '/first'));
  });

  test('after parsing, "dark" is gone and the other classes stay; colour scheme light', async () => {
    assert.deepEqual(await page.evaluate(() => ({
      classes: document.documentElement.className,
      scheme: document.documentElement.style.colorScheme,
    })), { classes: 'keep added-while-parsing', scheme: 'light' });
  });

  // [class attribute the page writes, what it reads right after]
  const rows = [
    ['dark', ''],
    ['dark other', 'other'],
    ['a dark b', 'a b'],
    ['dark dark x', 'x'],
    ['DARK', 'DARK'],
    ['darker dark-mode', 'darker dark-mode'],
  ];
  for (const [written, expected] of rows) {
    test(`the page writes class "${written}" and reads "${expected}" right after`, async () => {
      const read = await page.evaluate(async (value) => {
        document.documentElement.setAttribute('class', value);
        await Promise.resolve(); // the observer's callback runs first
        return document.documentElement.getAttribute('class');
      }, written);
      assert.equal(read, expected);
    });
  }

  test('classList.add("dark") is undone, with one change of the bridge\'s own and no more', async () => {
    const outcome = await page.evaluate(async () => {
      const root = document.documentElement;
      root.className = 'keep';
      await new Promise((resolve) => setTimeout(resolve, 0));
      let records = 0;
      new MutationObserver((list) => { records += list.length; })
        .observe(root, { attributes: true, attributeFilter: ['class'] });
      root.classList.add('dark');
      await new Promise((resolve) => setTimeout(resolve, 50));
      return { classes: root.className, records };
    });
    assert.deepEqual(outcome, { classes: 'keep', records: 2 });
  });

  // The root's own inline style, as the server sent it: [style attribute, the
  // style attribute after parsing]
  const served = [
    [null, 'color-scheme: light;'],
    ['', 'color-scheme: light;'],
    ['color: red', 'color: red; color-scheme: light;'],
    ['color-scheme: dark', 'color-scheme: light;'],
    ['color-scheme: light; color: red', 'color-scheme: light; color: red'],
  ];
  for (const [style, expected] of served) {
    test(`a root served with style ${JSON.stringify(style)} has ${JSON.stringify(expected)} after parsing`,
      async () => {
        const path = `/styled-${served.findIndex((row) => row[0] === style)}`;
        const attribute = style === null ? '' : ` style="${style}"`;
        site.page(path, `<!doctype html><html class="dark"${attribute}><body>styled</body></html>`);
        await page.goto(site.url(D, path));
        assert.deepEqual(await page.evaluate(() => [document.documentElement.getAttribute('style'),
          document.documentElement.style.colorScheme]), [expected, 'light']);
      });
  }

  test('an inline colour scheme the page sets stays until the next class change', async () => {
    const schemes = await page.evaluate(async () => {
      const root = document.documentElement;
      root.style.colorScheme = 'dark';
      await new Promise((resolve) => setTimeout(resolve, 20));
      const untouched = root.style.colorScheme;
      root.classList.add('other');
      await Promise.resolve();
      return [untouched, root.style.colorScheme];
    });
    assert.deepEqual(schemes, ['dark', 'light']);
  });
});
