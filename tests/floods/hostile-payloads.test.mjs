// The service's own page sends page events whose payloads no site would send:
// each is dropped (or refused before it leaves the page), nothing opens, and
// the shell goes on handling events in order.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { DOMAIN, FOREIGN, emit, nextPage, opened, site, startShell } from './harness.mjs';

const MIB = 1024 * 1024;

const nested = (depth, inner) => `(() => { let v = ${inner}; for (let i = 0; i < ${depth}; i++) v = [v]; return v; })()`;

// [name, payload as a page-side expression, the events it is sent with]. A
// well-formed foreign address is the external opener's to hand out, so the
// cases both events take are those no event accepts.
const BOTH = ['tesk-open-window', 'tesk-open-external'];
const HOSTILE = [
  ['a 16 MiB bare string', `'x'.repeat(${16 * MIB})`, BOTH],
  ['a 16 MiB url of a foreign host', `{ url: 'https://${FOREIGN}/' + 'a'.repeat(${16 * MIB}) }`, ['tesk-open-window']],
  ['a url nested 100,000 arrays deep', `{ url: ${nested(100000, `'https://${DOMAIN}/room/deep'`)} }`, BOTH],
  ['a url nested 1,000 arrays deep', `{ url: ${nested(1000, `'https://${DOMAIN}/room/deep'`)} }`, BOTH],
  ['an array nested 100,000 deep', nested(100000, `'https://${DOMAIN}/room/deep'`), BOTH],
  ['a lone high surrogate in the url', `{ url: 'https://${DOMAIN}/room/\\ud800' }`, BOTH],
  ['a lone low surrogate starting the url', `{ url: '\\udc00https://${DOMAIN}/room/low' }`, BOTH],
  ['a reversed surrogate pair in the url', `{ url: 'https://${DOMAIN}/room/\\udc00\\ud800' }`, BOTH],
  ['a NUL in the room id', `{ url: 'https://${DOMAIN}/room/a\\u0000b' }`, ['tesk-open-window']],
  ['a url that is a number', '{ url: 1e308 }', BOTH],
  ['a BigInt', '{ url: 10n }', BOTH],
  ['a cycle', `(() => { const o = { url: 'https://${DOMAIN}/room/cycle' }; o.self = o; return o; })()`, BOTH],
];

test('hostile payloads from a permitted page are dropped and open nothing', async () => {
  const shell = startShell();
  const main = await shell.mainPage();
  const start = site.mark();

  const answers = {};
  for (const [name, payload, events] of HOSTILE) {
    for (const event of events) {
      answers[`${name} (${event})`] = await emit(main, event, payload);
    }
  }

  // Events are handled one at a time, in order: once this room is open, every
  // payload above has been dealt with.
  assert.equal(await emit(main, 'tesk-open-window', `{ url: 'https://${DOMAIN}/room/after' }`), 'done');
  await nextPage('/room/after', start);

  const rooms = site.all((e) => e.type === 'hello' && e.path.startsWith('/room/'), start).map((e) => e.path);
  assert.deepEqual(rooms, ['/room/after'], `answers: ${JSON.stringify(answers, null, 1)}`);
  assert.deepEqual(opened(start), []);
  assert.equal(await shell.windows(), 2);
  assert.ok(shell.alive(), shell.stderr());
});
