// The page at a fractional output scale (125 %, 150 %) under sway: the window
// keeps its size in the layout, the page is told the real ratio, and it is
// drawn at the output's own resolution, checked by its pixels: not drawn at
// the next whole scale and shrunk, nor at 1 and enlarged, either of which
// smears a one-pixel line over two and blurs the edges of text.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import { site, startShell, toolkitAtLeast, until, untilRead } from '../harness.mjs';
import { capture, keys, moveWindow, output, pointer, setMode, setScale, titleBarPainted } from '../wayland.mjs';

const TEXT = 'Varnel مرحبا بكم';
const DARK = 64;
// In the layout, from the window's top.
const TEXT_TOP = 155;
const CANVAS_TOP = 225;
const LIGHT = 191;

// On top of the page: a white panel with a line `1 / devicePixelRatio` CSS
// pixels wide, which the output should show one pixel wide; a text; and the
// same text drawn in a canvas of the output's resolution, one canvas pixel to
// one of the output's, as sharp as the engine draws text.
async function showProbe(page) {
  await page.act(`
    document.getElementById('probe')?.remove();
    const panel = document.createElement('div');
    panel.id = 'probe';
    panel.style.cssText = 'position:fixed;left:0;top:100px;width:600px;height:200px;background:#fff;z-index:2147483647';
    const line = document.createElement('div');
    line.style.cssText = 'position:absolute;left:' + 60 / devicePixelRatio + 'px;top:0;height:40px;background:#000;width:' +
      1 / devicePixelRatio + 'px';
    const text = document.createElement('div');
    text.style.cssText = 'position:absolute;left:100px;top:60px;color:#000;font:24px sans-serif;white-space:nowrap';
    text.textContent = ${JSON.stringify(TEXT)};
    const canvas = document.createElement('canvas');
    canvas.style.cssText = 'position:absolute;left:100px;top:130px;width:400px;height:60px';
    canvas.width = 400 * devicePixelRatio;
    canvas.height = 60 * devicePixelRatio;
    const pen = canvas.getContext('2d');
    pen.scale(devicePixelRatio, devicePixelRatio);
    pen.font = '24px sans-serif';
    pen.textBaseline = 'top';
    pen.fillText(${JSON.stringify(TEXT)}, 0, 0);
    panel.append(line, text, canvas);
    document.body.append(panel);
    // Painted once the second frame begins.
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));`);
}

// The line's width in output pixels, where it is fully dark, and the widths
// of its grey edges.
function lineAcross(window) {
  const shot = capture({ x: window.x, y: window.y + 110, width: 100, height: 1 });
  const row = Array.from({ length: shot.width }, (_, x) => shot.at(x, 0)[0]);
  return {
    dark: row.filter((v) => v < DARK).length,
    grey: row.filter((v) => v >= DARK && v <= LIGHT).length,
  };
}

// Of a text's pixels that are not white, the share that are neither ink nor
// paper: small where edges are sharp, larger where a drawing was scaled.
function textSmear(window, top) {
  const shot = capture({ x: window.x + 100, y: window.y + top, width: 400, height: 60 });
  let ink = 0;
  let grey = 0;
  for (let y = 0; y < shot.height; y += 1) {
    for (let x = 0; x < shot.width; x += 1) {
      const v = shot.at(x, y)[0];
      if (v < DARK) ink += 1;
      else if (v <= LIGHT) grey += 1;
    }
  }
  assert.ok(ink > 50, `the text is on screen (${ink} dark pixels)`);
  return grey / (ink + grey);
}

// At 200, 200 of the layout: on a whole output pixel at 125 % and 150 % alike.
// Elsewhere the compositor itself would spread each pixel over two.
async function atScale(page, scale, window) {
  setScale(scale);
  await until(() => output().scale === scale, { what: `the output at scale ${scale}` });
  moveWindow(window().id, 200, 200);
  await until(() => window().x === 200 && window().y === 200, { what: 'the window at 200, 200' });
  await untilRead(() => page.act('return devicePixelRatio'), (r) => r === scale,
    `the page at a device pixel ratio of ${scale}`);
}

describe('at a fractional output scale (sway)', { skip: !toolkitAtLeast(4, 12) && 'GTK before 4.12 knows no fractional scale' }, () => {
  let shell;
  let main;
  const current = () => shell.windows()[0];

  before(async () => {
    // Room for a 1280 x 850 window at 150 %.
    setMode('2560x1600');
    setScale(1);
    shell = startShell();
    main = await shell.mainPage();
    await until(() => current()?.viewable, { what: 'the main window' });
    await site.waitFor((e) => e.type === 'load' && e.client === main.client, { since: shell.since, what: 'the main page to load' });
  });

  for (const scale of [1.5, 1.25]) {
    test(`at ${scale * 100} % the page is drawn at the output's resolution`, async () => {
      await atScale(main, scale, current);
      await until(() => current().width === 1280 && current().height === 850,
        { what: () => `the window at 1280 x 850 in the layout (${current().width} x ${current().height})` });
      await showProbe(main);
      assert.deepEqual(lineAcross(current()), { dark: 1, grey: 0 }, 'a one-pixel line, one output pixel wide');
      const [text, drawn] = [textSmear(current(), TEXT_TOP), textSmear(current(), CANVAS_TOP)];
      assert.ok(text <= drawn * 1.1,
        `the text's edges as sharp as the canvas's (${text.toFixed(3)} against ${drawn.toFixed(3)})`);
    });
  }

  test('a live change from 1 to 150 % and back repaints the whole page', async () => {
    for (const scale of [1, 1.5, 1]) {
      await atScale(main, scale, current);
      await main.act("document.getElementById('probe')?.remove()");
      await until(() => titleBarPainted(current()) > 0.8, { what: `the title bar to be painted at scale ${scale}` });
    }
  });

  test('at 150 % a CSS pixel keeps its size, and the zoom keys step from there', async () => {
    await atScale(main, 1.5, current);
    assert.equal(await main.act('return innerWidth'), 1280);
    const window = current();
    await pointer.moveTo(window.x + 640, window.y + 400);
    await pointer.click();
    for (const [combo, accept] of [['ctrl+minus', (w) => w > 1280], ['ctrl+0', (w) => w === 1280]]) {
      keys(combo);
      await untilRead(() => main.act('return innerWidth'), accept, `the page's width after ${combo}`);
    }
  });
});
