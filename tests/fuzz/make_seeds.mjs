// Writes the fuzzers' seed corpora under corpus/<target>/ from the URL and
// URL Pattern test data and from the cases of the unit tests.
//
//   node tests/fuzz/make_seeds.mjs [conformance-folder] [service-domain]
//
// Each seed is named by the SHA-1 of its bytes, as libFuzzer names inputs.
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const conformance = process.argv[2] ?? join(here, '../../../shared/conformance');
const domain = process.argv[3] ?? 'orvane.app';
const site = `https://${domain}`;
const NUL = '\0';

function writeCorpus(target, seeds) {
  const folder = join(here, 'corpus', target);
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder, { recursive: true });
  for (const seed of new Set(seeds)) {
    const bytes = Buffer.isBuffer(seed) ? seed : Buffer.from(seed, 'utf8');
    writeFileSync(join(folder, createHash('sha1').update(bytes).digest('hex')), bytes);
  }
}

const testData = (name) =>
  JSON.parse(readFileSync(join(conformance, name), 'utf8')).filter((c) => typeof c === 'object');

// Payloads: the decoder's unit-test table, nesting kept small.
const payloads = [
  `{"url":"${site}/room/a"}`,
  '{"target":"_blank","n":-1.5e3,"b":true,"z":null,"o":{"url":1,"a":[{"url":{}}]},"url":"u","t":[1,"x"]}',
  '["https://x.test/"]',
  ' \t\r\n{ "url" : "u" }\n\r\t ',
  '{"url":""}',
  '{"url":"a\\"b\\\\c\\/d\\u00e9\\ud83d\\ude00"}',
  '{"\\u0075rl":"u"}',
  '{"url":"https://x.test/\u0639"}',
  `{"url":"x","deep":${'['.repeat(40)}${']'.repeat(40)}}`,
  '{}', '{"URL":"u"}', '{"url":1}', '{"url":null}', '{"url":{"url":"u"}}', '{"url":["u"]}',
  '{"url":"a","url":"b"}', 'null', '42', '"https://x.test/"', '[]', '["a","b"]', '[["a"]]',
  '{"url":"u"}x', '{"url":"u"}\0', '{"url":"u",}', '["u",]', '{"url":"u"', '/**/{"url":"u"}',
  '\uFEFF{"url":"u"}', '{"url":"\\ud800"}', '{"url":"a\nb"}', '{"url":1e400}',
  Buffer.from('{"url":"\xff"}', 'latin1'),
];
writeCorpus('page_payload', payloads);

// URLs: every third case of the URL test data, "input NUL base".
const urls = testData('urltestdata.json')
  .filter((_, i) => i % 3 === 0)
  .map((c) => (c.base == null ? c.input : c.input + NUL + c.base));
writeCorpus('url', urls);

// URL patterns: "pattern NUL input NUL base [NUL ignore-case]". A pattern
// given as a dictionary seeds with its first component's text.
const componentText = (init) =>
  ['pathname', 'hostname', 'protocol', 'port', 'search', 'hash', 'username', 'password']
    .map((k) => init[k])
    .find((v) => typeof v === 'string');
const patterns = [];
for (const c of testData('urlpatterntestdata.json')) {
  const [pattern, patternBase] = c.pattern ?? [];
  const text = typeof pattern === 'string' ? pattern : pattern && componentText(pattern);
  if (text == null) continue;
  const input = c.inputs?.find((i) => typeof i === 'string') ?? '';
  const base = typeof patternBase === 'string' ? patternBase : '';
  const fields = [text, input, base];
  if (c.pattern.some((p) => p && p.ignoreCase)) fields.push('i');
  patterns.push(fields.join(NUL).replace(/\0+$/, ''));
}
// Inputs that once crashed or stalled the target, replayed by every run; the
// second has a group per "*" of its protocol, tried against each special scheme.
patterns.push('http://[\\:\\:1]:80c');
patterns.push(Buffer.from('KioqKioqKioqKioqKioqKioqKioqKioqKioqKioqKmlsOioqkJCQKiooZm9vKSopKQ==', 'base64'));
writeCorpus('url_pattern', patterns);

// Regular expressions: "source NUL subject [NUL]" (a second NUL for
// ignore-case), from the translator's unit tests and the regexp groups of
// the URL Pattern test data.
const cppLiteral = (text) =>
  Buffer.from(text.replace(/\\(x[0-9A-Fa-f]{2}|.)/g, (_, e) =>
    e[0] === 'x' ? String.fromCharCode(parseInt(e.slice(1), 16))
      : ({ n: '\n', t: '\t', r: '\r', 0: '\0' })[e] ?? e), 'latin1');
const regexes = [];
const unitTests = readFileSync(join(here, '../unit/url_pattern/url_pattern_regex_test.cpp'), 'latin1');
for (const line of unitTests.split('\n')) {
  const literals = [...line.matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((m) => cppLiteral(m[1]));
  if (line.trim().startsWith('{"') && literals.length >= 2) {
    const ignoreCase = /,\s*(true|false),\s*true\}/.test(line);
    regexes.push(Buffer.concat([literals[0], Buffer.from(NUL), literals[1], Buffer.from(ignoreCase ? NUL : '')]));
  } else {
    regexes.push(...literals);
  }
}
for (const c of testData('urlpatterntestdata.json')) {
  for (const p of c.pattern ?? []) {
    const texts = typeof p === 'string' ? [p] : Object.values(p ?? {}).filter((v) => typeof v === 'string');
    for (const t of texts) for (const m of t.matchAll(/\((?:[^()]|\([^()]*\))*\)/g)) regexes.push(`^${m[0]}$`);
  }
}
writeCorpus('url_pattern_regex', regexes);

// Permission test: "page URL NUL command NUL window label", after the
// permission unit test's origins and commands.
const pages = [
  `${site}/desktop?is_desktop_app=true&lang=ar`, `${site}/room/r1`, `${site}:443/`, `https://u:p@${domain}/a#b`,
  `https://chat.${domain}/room/r1`, `https://a.b.${domain}/`, 'varnel://localhost/index.html',
  'http://localhost/', 'http://localhost/room/x?y=1', `http://${domain}/desktop`, `wss://${domain}/`,
  `${site}:8443/`, `${site}.evil.test/`, `https://evil${domain}/`, `https://evil.test/${domain}/`,
  `${site}@evil.test/`, `${site}./`, 'https://localhost/', 'http://localhost:1420/', 'http://app.localhost/',
  'http://127.0.0.1/', 'varnel://other/index.html', 'varnel://localhost:8080/', 'varnel://user@localhost/',
  'file:///index.html', 'about:blank', 'data:text/html,hi', 'not a url', '',
];
const commands = [
  'event.emit', 'event.listen', 'window.close', 'window.maximize', 'window.minimize', 'window.focus',
  'window.begin_move', 'window.toggle_maximized', 'window.unmaximize', 'event.unlisten', 'event.emit_to',
  'window.create', 'EVENT.EMIT', 'event.emit ',
];
const labels = ['main', 'room-r1', 'a/b:c_d'];
writeCorpus('permission', pages.map((page, i) =>
  [page, commands[i % commands.length], labels[i % labels.length]].join(NUL)));

// Room windows: one step a line, "@address" emitted as the bridge would,
// "~N" the user closing the Nth window, a "*" before a step queuing it in a
// burst, anything else a raw payload; after the room window unit tests.
const rooms = (n, from = 1) => Array.from({ length: n }, (_, i) => `@${site}/room/r${i + from}`);
const steps = [
  [`@${site}/room/abc`, `@${site}/room/abc`, `@${site}/room/abc/members?tab=2`],
  [`@${site}/`, `@${site}/room`, `@${site}/room/`, `@${site}/Room/abc`, `@${site}/room//abc`],
  [...rooms(6), `@${site}/room/r1`, `@${site}/room/r7`],
  [...rooms(6), '~2', '~4', `@${site}/room/r7`],
  [`@${site}/room/a%20b`, `@${site}/room/v1.2`, `@${site}/room/b`],
  [...rooms(6), `@${site}/room/a%20b`, `@${site}/room/x`],
  [`@${site}/room/abc`, '~1', `@${site}/room/abc/x`],
  [`@http://chat.${domain}:8443/room/abc`, '@http://127.1/room/abc', '@http://app.localhost/room/abc',
   '@wss://localhost/room/abc', `@https://evil-${domain}/room/abc`, '@https://localhost./room/abc'],
  [`@${site}/room/a#top`, `@${site}/room/a?x=1`, `@${site}/room/a?`, `@${site}/room/a#x?y`],
  ['', 'not json', `{"URL":"${site}/room/a"}`, '{"url":1}', '@/room/a', '@', '@file:///room/a',
   `["${site}/room/q"]`, `{"url":"${site}/room/z","target":"_blank"}`],
  [...rooms(6), ...rooms(14, 7).map((step) => `*${step}`)],
  [...rooms(6), ...[...rooms(7), `@${site}/room/a%20b`, '@https://example.com/room/x', ...rooms(7)].map((step) => `*${step}`),
   '~1', ...rooms(3, 20).map((step) => `*${step}`)],
];
writeCorpus('room_window', steps.map((s) => s.join('\n')));
