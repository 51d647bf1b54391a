// Dragging the frameless window by the site's own title bar.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { SERVICE_DOMAIN as D, bridgeContext, launchBrowser, startSite, takeCalls } from './harness.mjs';

const DRAG_PAGE = `<!doctype html><meta charset="utf-8"><title>drag</title>
<style>
  body > *, .titlebar > *, .title-drag-area > * { display: block; margin: 2px; min-height: 14px; }
  .from-sheet { -webkit-app-region: drag; app-region: drag; }
</style>
<div class="titlebar" id="bar">
  <span id="bar-text">Title</span>
  <svg id="bar-icon" width="14" height="14"><rect id="bar-icon-shape" width="14" height="14"/></svg>
  <button id="bar-button"><span id="bar-button-label">x</span></button>
  <a id="bar-link" href="#top">link</a>
  <a id="bar-anchor">anchor without address</a>
  <input id="bar-input">
  <textarea id="bar-textarea"></textarea>
  <select id="bar-select" size="2"><option>one</option><option>two</option></select>
  <label id="bar-label">label</label>
  <div id="bar-no-drag" style="-webkit-app-region: no-drag">no-drag region</div>
  <div style="-webkit-app-region: no-drag"><button id="bar-no-drag-button">b</button></div>
</div>
<div class="title-drag-area"><span id="area-text">area</span></div>
<button><span class="titlebar" id="bar-in-button">title bar inside a button</span></button>
<div id="prefixed" style="-webkit-app-region: drag">prefixed</div>
<div id="unprefixed" style="app-region: drag">unprefixed</div>
<div id="among-others" style="color: black; -webkit-app-region: drag; padding: 1px">among others</div>
<div style="-webkit-app-region: drag"><p><span id="deep-in-region">deep</span></p></div>
<div id="no-blank" style="-webkit-app-region:drag">no blank</div>
<div id="upper-case" style="-webkit-app-region: DRAG">upper case</div>
<div id="from-sheet" class="from-sheet">from a style sheet</div>
<div id="class-case" class="TitleBar">class in other case</div>
<div id="class-prefix" class="titlebar-left">class with a suffix</div>
<div id="elsewhere">elsewhere</div>
<script>
  window.presses = [];
  window.addEventListener('mousedown', (event) => {
    presses.push({ target: event.target, prevented: event.defaultPrevented });
  });
</script>`;

const MOVE = { cmd: 'window.begin_move', args: {} };

let browser, site, page;

before(async () => {
  [site, browser] = await Promise.all([startSite(), launchBrowser()]);
  site.page('/drag', DRAG_PAGE);
  page = await (await bridgeContext(browser)).newPage();
  await page.goto(site.url(D, '/drag'));
});

after(async () => {
  await browser?.close();
  await site?.close();
});

// Presses and releases `button` on the middle of the element; reports the
// host calls and what the page's own listener saw.
async function press(id, button) {
  const box = await page.locator(`#${id}`).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down({ button });
  await page.mouse.up({ button });
  const presses = await page.evaluate((pressed) => window.presses.splice(0).map((p) => ({
    inside: document.getElementById(pressed).contains(p.target),
    prevented: p.prevented,
  })), id);
  return { presses, calls: await takeCalls(page) };
}

describe('a primary press', () => {
  // [element, whether the window is moved]
  const rows = [
    ['bar', true],
    ['bar-text', true],
    ['bar-icon-shape', true],
    ['bar-select', true],
    ['bar-label', true],
    ['bar-no-drag', true],
    ['area-text', true],
    ['prefixed', true],
    ['unprefixed', true],
    ['among-others', true],
    ['deep-in-region', true],
    ['bar-button', false],
    ['bar-button-label', false],
    ['bar-link', false],
    ['bar-anchor', false],
    ['bar-input', false],
    ['bar-textarea', false],
    ['bar-no-drag-button', false],
    ['bar-in-button', false],
    ['no-blank', false],
    ['upper-case', false],
    ['from-sheet', false],
    ['class-case', false],
    ['class-prefix', false],
    ['elsewhere', false],
  ];
  for (const [id, moves] of rows) {
    test(`on #${id}: ${moves ? 'moves the window' : 'does not move it'}`, async () => {
      const outcome = await press(id, 'left');
      assert.deepEqual(outcome.calls, moves ? [MOVE] : []);
      // The press is neither stopped nor cancelled.
      assert.deepEqual(outcome.presses, [{ inside: true, prevented: false }]);
    });
  }
});

describe('other buttons never move the window', () => {
  for (const id of ['bar-text', 'prefixed', 'area-text']) {
    for (const button of ['right', 'middle']) {
      test(`${button} press on #${id}`, async () => {
        const outcome = await press(id, button);
        assert.deepEqual(outcome.calls, []);
        assert.deepEqual(outcome.presses, [{ inside: true, prevented: false }]);
      });
    }
  }
});

test('areas are judged at the press: a class added later counts, a removed one no longer does', async () => {
  await page.evaluate(() => {
    document.getElementById('elsewhere').classList.add('title-drag-area');
    document.getElementById('bar').classList.remove('titlebar');
  });
  assert.deepEqual((await press('elsewhere', 'left')).calls, [MOVE]);
  assert.deepEqual((await press('bar-text', 'left')).calls, []);
});
