// The permission prompt under Wayland, answered by the keyboard alone: keys
// go through sway's seat as a keyboard's do, and sway's tree says which
// window has the focus.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { visitor } from '../desktop.mjs';
import { DOMAIN, site, startShell, until } from '../harness.mjs';
import { focusedWindow, keys, pointer } from '../wayland.mjs';

const QUESTION = `Allow https://${DOMAIN} to use your microphone and camera?`;

let shell;
let main;
let go;
before(async () => {
  shell = startShell({ env: { VARNEL_MOCK_CAPTURE_DEVICES: '1' } });
  const page = await shell.mainPage();
  main = await until(() => shell.windows().find((w) => w.viewable), { what: 'the main window' });
  // A click in the window gives it the focus, and puts a keyboard on the seat
  // that stays: keys sent before the shell has bound one would be lost.
  const box = await page.act(`const r = document.querySelector('.titlebar .drag-area').getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`);
  await pointer.moveTo(main.x + box.x, main.y + box.y);
  await pointer.click();
  await until(() => focusedWindow()?.id === main.id, { what: 'the main window to have the focus' });
  go = visitor(page);
});
after(() => shell?.stop());

// Has the main page ask for the microphone and camera, from a fresh page (the
// engine itself refuses a document again what it refused once); returns what
// the page gets, and the prompt once it has the focus.
async function ask() {
  const since = site.mark();
  const { page } = await go(`https://${DOMAIN}/capabilities`);
  await site.waitFor((e) => e.type === 'capabilities' && e.client === page.client, { since });
  const captured = page.act('return await capture()');
  const prompt = await until(() => shell.windows().find((w) => w.title === QUESTION), { what: 'the prompt' });
  await until(() => focusedWindow()?.id === prompt.id, { what: 'the prompt to take the focus' });
  return { captured, prompt };
}

// A prompt takes no answer in its first moments: press until it goes.
const answerWith = (key, prompt) => until(() => {
  if (!shell.windows().some((w) => w.id === prompt.id)) return true;
  keys(key);
  return false;
}, { what: `${key} to answer the prompt` });

test('the prompt takes the focus; Escape denies once, Tab and Enter allow, and the focus comes back', async () => {
  let { captured, prompt } = await ask();
  await answerWith('Escape', prompt);
  assert.equal(await captured, 'NotAllowedError');
  await until(() => focusedWindow()?.id === main.id, { what: 'the focus back on the main window' });

  // Asked again, as Escape answered only this once. The focus opens on Deny:
  // Tab takes it to Allow.
  ({ captured, prompt } = await ask());
  keys('Tab');
  await answerWith('Return', prompt);
  assert.deepEqual(await captured, ['audio', 'video']);
  await until(() => focusedWindow()?.id === main.id, { what: 'the focus back on the main window' });
});
