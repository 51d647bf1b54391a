// Link clicks: foreign links go to the host, own links stay the page's.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { SERVICE_DOMAIN as D, activateRow, bridgeContext, emitted, launchBrowser, sessionCalls, startSite, takeCalls } from './harness.mjs';

const FOREIGN = 'tesk-open-external';

// The page watches the click from every level. Its document-level handler acts
// as a single-page router for links marked data-router, keeping the test on
// this document; the window capture listener runs before the bridge's and
// keeps the event to read its final state.
const LINKS_PAGE = `<!doctype html><meta charset="utf-8"><title>links</title>
<div id="area"></div>
<script>
  window.marker = 'links page';
  window.seen = [];
  window.note = (where) => (event) => seen.push({ where, prevented: event.defaultPrevented });
  window.addEventListener('click', (event) => { window.lastClick = event; }, true);
  document.body.addEventListener('click', note('body capture'), true);
  document.body.addEventListener('click', note('body'));
  document.addEventListener('click', (event) => {
    note('document')(event);
    if (event.target.closest('[data-router]')) event.preventDefault();
  });
</script>`;

let browser, site, context, page;

before(async () => {
  [site, browser] = await Promise.all([startSite(), launchBrowser()]);
  site.page('/links', LINKS_PAGE);
  site.page('/start', '<!doctype html><a id="t" href="/room/5">room five</a>');
  context = await bridgeContext(browser);
  page = await context.newPage();
});

after(async () => {
  await browser?.close();
  await site?.close();
});

// Activates the row's #t, with every link of it noting the click, and reports
// what the page and the host saw.
async function clickRow({ build = () => {}, ...row }) {
  await activateRow(page, {
    ...row,
    build: `(() => {
      (${build})();
      for (const a of document.querySelectorAll('#area a')) a.addEventListener('click', note('link'));
    })()`,
  });
  const state = await page.evaluate(() => ({ seen, prevented: lastClick ? lastClick.defaultPrevented : null }));
  return { ...state, calls: await takeCalls(page) };
}

function assertRoutedOut(outcome, url) {
  assert.deepEqual(outcome.calls, [emitted(FOREIGN, url)]);
  assert.equal(outcome.prevented, true, 'navigation cancelled');
  assert.deepEqual(outcome.seen, [], 'no page handler below the document saw the click');
}

function assertLeftToPage(outcome, { link = true } = {}) {
  assert.deepEqual(outcome.calls, []);
  const where = outcome.seen.map((s) => s.where);
  assert.deepEqual(where, [...(link ? ['body capture', 'link'] : ['body capture']), 'body', 'document']);
  assert.ok(outcome.seen.every((s) => !s.prevented), 'not cancelled by the bridge');
}

describe('links on a service page', () => {
  before(() => page.goto(site.url(D, '/links')));

  const foreign = [
    ['a foreign link', { html: '<a id="t" href="https://example.com/path?q=1">x</a>' }, 'https://example.com/path?q=1'],
    ['an upper-case address, sent as resolved', { html: '<a id="t" href="HTTPS://EXAMPLE.COM">x</a>' }, 'https://example.com/'],
    ['a lookalike of the service domain', { html: `<a id="t" href="https://not${D}/">x</a>` }, `https://not${D}/`],
    ['a subdomain of localhost', { html: '<a id="t" href="https://app.localhost/">x</a>' }, 'https://app.localhost/'],
    ['a mail link', { html: `<a id="t" href="mailto:help@${D}?subject=hi">x</a>` }, `mailto:help@${D}?subject=hi`],
    ['an upper-case mail link', { html: '<a id="t" href="MAILTO:a@example.com">x</a>' }, 'mailto:a@example.com'],
    ['a foreign link with target _blank', { html: '<a id="t" target="_blank" href="https://example.com/">x</a>' }, 'https://example.com/'],
    ['a click on an element nested in a foreign link',
      { html: '<a href="https://example.com/deep"><span><b id="t">deep</b></span></a>' }, 'https://example.com/deep'],
    ['an A without href inside a foreign link is passed over', {
      html: '<a href="https://example.com/outer"><span id="holder"></span></a>',
      build: () => {
        const inner = document.createElement('a');
        inner.id = 't';
        inner.textContent = 'inner';
        document.getElementById('holder').append(inner);
      },
    }, 'https://example.com/outer'],
    ...['Control', 'Shift', 'Alt', 'Meta'].map((key) => [`a foreign link clicked with ${key}`,
      { html: '<a id="t" href="https://example.com/">x</a>', modifiers: [key] }, 'https://example.com/']),
    ['a foreign link activated with Enter', { html: '<a id="t" href="https://example.com/key">x</a>', key: 'Enter' },
      'https://example.com/key'],
  ];
  for (const [name, row, url] of foreign) {
    test(`${name}: cancelled, one tesk-open-external`, async () => {
      assertRoutedOut(await clickRow(row), url);
    });
  }

  const own = [
    ['an own link', `<a id="t" data-router href="https://chat.${D}/room/1">x</a>`],
    ['the service domain itself', `<a id="t" data-router href="https://${D}/">x</a>`],
    ['a relative link', '<a id="t" data-router href="/room/2">x</a>'],
    ['a localhost link', '<a id="t" data-router href="http://localhost:3000/">x</a>'],
    ['a 127.0.0.1 link', '<a id="t" data-router href="http://127.0.0.1/">x</a>'],
    ['an empty href (the page itself)', '<a id="t" data-router href="">x</a>'],
    ['an address that does not parse', '<a id="t" data-router href="http://999.1.1.1/">x</a>'],
    ['a click inside an own link', `<a data-router href="https://${D}/room/3"><span><i id="t">x</i></span></a>`],
  ];
  for (const [name, html] of own) {
    test(`${name}: left to the page, nothing sent`, async () => {
      assertLeftToPage(await clickRow({ html }));
    });
  }

  // Without a host name only mail goes out; the rest works as without the bridge.
  const hostless = [
    ['a javascript: link', { html: '<a id="t" data-router href="javascript:void(0)">x</a>' }],
    ['a blob: download link', {
      html: '<a id="t" data-router download="note.txt">x</a>',
      build: () => { document.getElementById('t').href = URL.createObjectURL(new Blob(['note'])); },
    }],
    ['a data: download link', { html: '<a id="t" data-router download="note.txt" href="data:text/plain,note">x</a>' }],
    ['a tel: link', { html: '<a id="t" data-router href="tel:+15550100">x</a>' }],
  ];
  for (const [name, row] of hostless) {
    test(`${name}: left to the page, nothing sent`, async () => {
      assertLeftToPage(await clickRow(row));
    });
  }

  test('a javascript: link runs its handler and then its script', async () => {
    await page.evaluate(() => {
      document.getElementById('area').innerHTML =
        '<a id="t" href="javascript:void(window.ranHref = true)" onclick="window.ranClick = true">x</a>';
    });
    await page.click('#t');
    await page.waitForFunction(() => window.ranHref === true);
    assert.equal(await page.evaluate(() => window.ranClick), true);
    assert.deepEqual(await takeCalls(page), []);
  });

  test('a blob: download link saves its file', async () => {
    await page.evaluate(() => {
      document.getElementById('area').innerHTML = '<a id="t" download="note.txt">x</a>';
      document.getElementById('t').href = URL.createObjectURL(new Blob(['note']));
    });
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#t')]);
    assert.equal(download.suggestedFilename(), 'note.txt');
    assert.deepEqual(await takeCalls(page), []);
  });

  test('an own link activated with Enter: left to the page', async () => {
    assertLeftToPage(await clickRow({ html: `<a id="t" data-router href="https://${D}/k">x</a>`, key: 'Enter' }));
  });

  test('an A without href and no link around it: left alone', async () => {
    const outcome = await clickRow({ html: '<a id="t" data-router>no address</a>' });
    assertLeftToPage(outcome);
  });

  test('a click outside any link: left alone', async () => {
    assertLeftToPage(await clickRow({ html: '<p><span id="t" data-router>text</span></p>' }), { link: false });
  });

  test('no foreign click navigated or opened a window', async () => {
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => window.marker), 'links page');
    assert.equal(page.url(), site.url(D, '/links'));
    assert.equal(context.pages().length, 1);
  });
});

describe('links on a foreign page', () => {
  test('a relative link is foreign there and sent absolute', async () => {
    await page.goto(site.url('example.com', '/links'));
    assertRoutedOut(await clickRow({ html: '<a id="t" href="next?x=1">x</a>' }), site.url('example.com', '/next?x=1'));
  });
});

test('an own link navigates as usual and sends nothing', async () => {
  // A new tab, so that its session storage holds only this test's calls.
  const tab = await context.newPage();
  await tab.goto(site.url(D, '/start'));
  await tab.click('#t');
  await tab.waitForURL(site.url(D, '/room/5'));
  assert.deepEqual(await sessionCalls(tab), []);
  await tab.close();
});
