// window.open routing and the page side's own-host rule.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { SERVICE_DOMAIN as D, bridgeContext, emitted, launchBrowser, startSite, takeCalls } from './harness.mjs';

const OWN = 'tesk-open-window';
const FOREIGN = 'tesk-open-external';

let browser, site, context, page;

before(async () => {
  [site, browser] = await Promise.all([startSite(), launchBrowser()]);
  context = await bridgeContext(browser);
  page = await context.newPage();
});

after(async () => {
  await browser?.close();
  await site?.close();
});

// Calls window.open on the current page; returns its result and what reached the host.
async function open(...args) {
  const result = await page.evaluate((a) => window.open(...a), args);
  return { result, calls: await takeCalls(page) };
}

describe('own-host rule, through window.open on a service page', () => {
  before(() => page.goto(site.url(D, '/desktop')));

  // [address given, route, absolute address expected in the payload]
  const rows = [
    [`https://${D}/room/1`, OWN, `https://${D}/room/1`],
    [`https://chat.${D}/`, OWN, `https://chat.${D}/`],
    [`https://a.b.c.${D}/r`, OWN, `https://a.b.c.${D}/r`],
    [`https://CHAT.${D.toUpperCase()}/Room`, OWN, `https://chat.${D}/Room`],
    [`https://bücher.${D}/`, OWN, `https://xn--bcher-kva.${D}/`],
    ['https://localhost:3000/room/2', OWN, 'https://localhost:3000/room/2'],
    ['http://localhost:3000/room/2', OWN, 'http://localhost:3000/room/2'],
    ['http://127.0.0.1/', OWN, 'http://127.0.0.1/'],
    ['http://0x7f.0.0.1:81/', OWN, 'http://127.0.0.1:81/'],
    [`https://not${D}/`, FOREIGN, `https://not${D}/`],
    [`https://x${D}/`, FOREIGN, `https://x${D}/`],
    [`https://${D}.example.com/`, FOREIGN, `https://${D}.example.com/`],
    [`https://${D}./`, FOREIGN, `https://${D}./`],
    ['https://app.localhost/', FOREIGN, 'https://app.localhost/'],
    ['https://localhost.example.com/', FOREIGN, 'https://localhost.example.com/'],
    ['http://127.0.0.2/', FOREIGN, 'http://127.0.0.2/'],
    ['http://[::1]/', FOREIGN, 'http://[::1]/'],
    ['https://example.com/a?b#c', FOREIGN, 'https://example.com/a?b#c'],
    [`mailto:help@${D}`, FOREIGN, `mailto:help@${D}`],
    ['tel:+123', FOREIGN, 'tel:+123'],
  ];
  for (const [address, route, url] of rows) {
    test(`${address} -> ${route}`, async () => {
      const { result, calls } = await open(address);
      assert.equal(result, null);
      assert.deepEqual(calls, [emitted(route, url)]);
    });
  }

  // An own host's name opens a room over TLS only, or over plain HTTP from a
  // local server; on any other scheme it goes nowhere, not even out.
  const nowhere = [
    `http://${D}/room/plain`,
    `http://chat.${D}:8080/x`,
    `ftp://${D}/file`,
    'file://127.0.0.1/home/user/Downloads/page.html#x',
    'file://localhost/etc/hosts',
    'varnel://localhost/index.html',
    `wss://${D}/socket`,
  ];
  for (const address of nowhere) {
    test(`${address} -> nothing`, async () => {
      assert.deepEqual(await open(address), { result: null, calls: [] });
    });
  }

  // Subdomains of 127.0.0.1 are not own hosts; the URL parser already refuses
  // them (a host ending in a number must be an IPv4 address), so nothing is sent.
  test('a subdomain of 127.0.0.1 does not parse and sends nothing', async () => {
    assert.deepEqual(await open('http://app.127.0.0.1/'), { result: null, calls: [] });
  });
});

describe('relative addresses resolve against the page', () => {
  // [page host, address given, route, expected payload address]
  const rows = [
    [D, '/room/7', OWN, site => site.url(D, '/room/7')],
    [D, 'room/8?x=1', OWN, site => site.url(D, '/app/room/8?x=1')],
    [D, '?lang=en', OWN, site => site.url(D, '/app/page?lang=en')],
    [D, '#top', OWN, site => site.url(D, '/app/page#top')],
    [D, `//chat.${D}/r`, OWN, () => `https://chat.${D}/r`],
    [D, '//example.com/r', FOREIGN, () => 'https://example.com/r'],
    ['localhost', '/room/9', OWN, site => site.url('localhost', '/room/9')],
    ['example.com', '/room/7', FOREIGN, site => site.url('example.com', '/room/7')],
    [`chat.${D}.example.com`, 'next', FOREIGN, site => site.url(`chat.${D}.example.com`, '/app/next')],
  ];
  for (const [host, address, route, expected] of rows) {
    test(`${address} on ${host} -> ${route}`, async () => {
      await page.goto(site.url(host, '/app/page'));
      const { result, calls } = await open(address);
      assert.equal(result, null);
      assert.deepEqual(calls, [emitted(route, expected(site))]);
    });
  }
});

describe('window.open arguments', () => {
  before(() => page.goto(site.url(D, '/desktop')));

  const nothing = [
    ['no argument', []],
    ['empty text', ['']],
    ['undefined', [undefined]],
    ['null', [null]],
    ['zero', [0]],
    ['false', [false]],
    ['empty text with a name', ['', '_blank']],
    // (Chromium lets a blank through in a host name, so none is used here.)
    ['an IPv4 address out of range', ['http://999.1.1.1/']],
    ['an empty host', ['https://:443/']],
    ['an unclosed IPv6 host', ['http://[::1/']],
  ];
  for (const [name, args] of nothing) {
    test(`${name}: sends nothing, returns null`, async () => {
      assert.deepEqual(await open(...args), { result: null, calls: [] });
    });
  }

  const withNameAndFeatures = [
    [`https://${D}/room/3`, OWN],
    ['https://example.com/', FOREIGN],
  ];
  for (const [address, route] of withNameAndFeatures) {
    for (const extra of [['_blank'], ['_self'], ['room', 'width=300,height=200'], ['', 'noopener,noreferrer']]) {
      test(`${address} with ${JSON.stringify(extra)}: name and features ignored`, async () => {
        const { result, calls } = await open(address, ...extra);
        assert.equal(result, null);
        assert.deepEqual(calls, [emitted(route, address)]);
      });
    }
  }

  test('the engine never opened a window or left the page', async () => {
    assert.equal(context.pages().length, 1);
    assert.equal(page.url(), site.url(D, '/desktop'));
  });
});
