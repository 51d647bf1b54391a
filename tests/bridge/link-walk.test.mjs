// The link-click walk against markup a chat message may carry: forms whose
// named controls shadow the built-in properties, links in SVG, image maps and
// shadow roots, and a page that replaces what the walk reads.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { SERVICE_DOMAIN as D, activateRow, bridgeContext, emitted, launchBrowser, startSite, takeCalls } from './harness.mjs';

const FOREIGN = 'tesk-open-external';

// The page notes which of its handlers saw the click, and whether the click
// was cancelled when its window capture listener (before the bridge's) kept it.
const PAGE = `<!doctype html><meta charset="utf-8"><title>link walk</title>
<div id="area"></div>
<script>
  window.seen = [];
  window.addEventListener('click', (event) => { window.lastClick = event; }, true);
  document.body.addEventListener('click', () => seen.push('body'));
  document.addEventListener('click', (event) => {
    seen.push('document');
    event.preventDefault(); // a single-page router: the test stays on this document
  });
</script>`;

let browser, site, page;

before(async () => {
  [site, browser] = await Promise.all([startSite(), launchBrowser()]);
  site.page('/walk', PAGE);
  page = await (await bridgeContext(browser)).newPage();
});

after(async () => {
  await browser?.close();
  await site?.close();
});

// Activates the row's #t and reports what the page and the host saw.
async function clickRow(row) {
  await activateRow(page, row);
  const state = await page.evaluate(() => ({ seen, handled: Boolean(lastClick) }));
  return { ...state, calls: await takeCalls(page) };
}

describe('links the walk finds', () => {
  before(() => page.goto(site.url(D, '/walk')));

  const rows = [
    ['a link around a form whose control named parentNode sits outside it', {
      html: '<a href="https://example.com/form"><form id="f1"><b id="t">x</b></form></a><input name="parentNode" form="f1">',
    }, 'https://example.com/form'],
    ['a link around a form with controls named parentNode and tagName', {
      html: '<a href="https://example.com/named"><form><input name="tagName"><input name="parentNode">'
        + '<span id="t">x</span></form></a>',
    }, 'https://example.com/named'],
    ['a link in inline SVG', {
      html: '<svg width="40" height="40"><a href="https://example.com/svg"><rect id="t" width="40" height="40"/></a></svg>',
    }, 'https://example.com/svg'],
    ['an SVG link with an xlink:href', {
      html: '<svg width="40" height="40"><a xlink:href="https://example.com/xlink"><rect id="t" width="40" height="40"/></a></svg>',
    }, 'https://example.com/xlink'],
    ['an area of an image map', {
      html: '<img width="40" height="40" usemap="#m" src="data:image/gif;base64,R0lGODlhAQABAAAAACw=">'
        + '<map name="m"><area id="t" shape="rect" coords="0,0,40,40" href="https://example.com/area"></map>',
      key: 'Enter',
    }, 'https://example.com/area'],
    ['a link inside an open shadow root', {
      html: '<div id="host"></div>',
      build: () => {
        document.getElementById('host').attachShadow({ mode: 'open' }).innerHTML =
          '<a href="https://example.com/shadow"><span id="t">x</span></a>';
      },
    }, 'https://example.com/shadow'],
    ['a link around the host of a closed shadow root', {
      html: '<a href="https://example.com/around"><span id="t"></span></a>',
      build: () => {
        document.getElementById('t').attachShadow({ mode: 'closed' }).innerHTML = '<b>inside</b>';
      },
    }, 'https://example.com/around'],
  ];
  for (const [name, row, url] of rows) {
    test(`${name}: cancelled, one tesk-open-external`, async () => {
      const outcome = await clickRow(row);
      assert.deepEqual(outcome.calls, [emitted(FOREIGN, url)]);
      assert.deepEqual(outcome.seen, [], 'no page handler below the document saw the click');
    });
  }

  const own = [
    ['an own link in SVG', `<svg width="40" height="40"><a href="https://${D}/svg"><rect id="t" width="40" height="40"/></a></svg>`],
    ['an own area', '<img width="40" height="40" usemap="#m" src="data:image/gif;base64,R0lGODlhAQABAAAAACw=">'
      + '<map name="m"><area id="t" shape="rect" coords="0,0,40,40" href="/room/4"></map>'],
  ];
  for (const [name, html] of own) {
    test(`${name}: left to the page`, async () => {
      const outcome = await clickRow({ html, key: name.includes('area') ? 'Enter' : undefined });
      assert.deepEqual(outcome, { seen: ['body', 'document'], handled: true, calls: [] });
    });
  }

  // The form is its control's parent and the control the form's: a walk up
  // parentNode never ends, and the page hangs before its own handlers run.
  test('a click inside a form with a control named parentNode reaches the page', async () => {
    const outcome = await clickRow({ html: '<form><input name="parentNode"><span id="t">in the form</span></form>' });
    assert.deepEqual(outcome, { seen: ['body', 'document'], handled: true, calls: [] });
  });
});

// The page's own scripts may replace what the walk reads; the bridge took the
// engine's accessors before they ran.
test('on a page that replaces the engine\'s accessors, a foreign link is still routed out', async () => {
  await page.goto(site.url(D, '/walk'));
  const outcome = await clickRow({
    html: '<a href="https://example.com/replaced"><span><b id="t">x</b></span></a>',
    build: () => {
      Event.prototype.composedPath = () => [];
      Object.defineProperty(Node.prototype, 'parentNode', { configurable: true, get() { return this; } });
      Object.defineProperty(Element.prototype, 'localName', { configurable: true, get() { return 'p'; } });
      Object.defineProperty(HTMLAnchorElement.prototype, 'href', { configurable: true, get() { return ''; } });
      Element.prototype.closest = () => null;
      window.URL = function () { throw new Error('replaced'); };
    },
  });
  assert.deepEqual(outcome.calls, [emitted(FOREIGN, 'https://example.com/replaced')]);
});
