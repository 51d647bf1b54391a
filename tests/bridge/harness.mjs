// What every engine test shares: the configured bridge, a local HTTPS site
// that answers for every host name, Chromium with every host name mapped to
// that site, and a recording stand-in for the host's IPC object.
import { readFileSync } from 'node:fs';
import https from 'node:https';
import { chromium } from 'playwright-core';
import { selfSignedCert } from './self-signed-cert.mjs';

const repo = new URL('../../', import.meta.url);
const cmakeLists = readFileSync(new URL('CMakeLists.txt', repo), 'utf8');

// ctest passes the build's values; standalone runs take the defaults.
export const SERVICE_DOMAIN =
  process.env.SERVICE_DOMAIN || cmakeLists.match(/set\(SERVICE_DOMAIN "([^"]+)"/)[1];
export const VERSION = process.env.PROJECT_VERSION || cmakeLists.match(/project\(\w+ VERSION (\S+)/)[1];

export const BRIDGE = process.env.BRIDGE_JS
  ? readFileSync(process.env.BRIDGE_JS, 'utf8')
  : readFileSync(new URL('bridge/bridge.js', repo), 'utf8')
    .replaceAll('@SERVICE_DOMAIN@', SERVICE_DOMAIN)
    .replaceAll('@PROJECT_VERSION@', VERSION);

export function launchBrowser() {
  // Playwright gives every launch a fresh temporary profile.
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--host-resolver-rules=MAP * 127.0.0.1',
    ],
  });
}

const BLANK_PAGE = '<!doctype html><title>page</title><p>page</p>';

// One site for every host name: pages are registered by path (with any extra
// response headers), any other path gets a blank page, and /user-agent echoes
// the request's header.
export async function startSite() {
  const pages = new Map();
  const server = https.createServer(selfSignedCert(), (req, res) => {
    const path = new URL(req.url, 'https://site').pathname;
    if (path === '/user-agent') {
      res.writeHead(200, { 'content-type': 'text/plain' });
      res.end(req.headers['user-agent']);
      return;
    }
    const { html, headers } = pages.get(path) ?? { html: BLANK_PAGE, headers: {} };
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store', ...headers });
    res.end(html);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    url: (host, path = '/') => `https://${host}:${port}${path}`,
    page(path, html, headers = {}) {
      pages.set(path, { html, headers });
    },
    close() {
      server.closeAllConnections();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}

// Runs in the page before the bridge, as the host's object does. Records every
// call in the object itself and in session storage (which outlives a
// navigation within the origin), then answers as `mode` says.
function installIpc(mode) {
  if (mode === 'no-invoke') {
    window.__VARNEL_IPC__ = {};
    return;
  }
  const calls = [];
  window.__VARNEL_IPC__ = {
    calls,
    invoke(cmd, args) {
      calls.push({ cmd, args: JSON.parse(JSON.stringify(args)) });
      try {
        const log = JSON.parse(sessionStorage.getItem('varnel-test-ipc') || '[]');
        sessionStorage.setItem('varnel-test-ipc', JSON.stringify(log.concat(calls.slice(-1))));
      } catch (err) { /* no storage on this document */ }
      if (mode === 'throw') throw new Error('refused at once');
      if (mode === 'reject') return Promise.reject(new Error('refused'));
      if (mode === 'no-promise') return undefined;
      return Promise.resolve(null);
    },
  };
}

const IPC_MODES = ['record', 'throw', 'reject', 'no-promise', 'no-invoke'];

// A browser context whose documents get, in order: the IPC stand-in in one of
// IPC_MODES (or nothing for 'absent', or any other value as the object itself),
// the `before` scripts, and the bridge.
export async function bridgeContext(browser, { ipc = 'record', before = [], ...options } = {}) {
  const context = await browser.newContext({ ignoreHTTPSErrors: true, ...options });
  if (IPC_MODES.includes(ipc)) {
    await context.addInitScript(installIpc, ipc);
  } else if (ipc !== 'absent') {
    await context.addInitScript({ content: `window.__VARNEL_IPC__ = ${JSON.stringify(ipc)};` });
  }
  for (const script of before) await context.addInitScript(script);
  await context.addInitScript({ content: BRIDGE });
  return context;
}

// Takes the calls that the stand-in recorded in the current document so far.
export function takeCalls(page) {
  return page.evaluate(() => window.__VARNEL_IPC__.calls.splice(0));
}

// The calls recorded in this tab's session storage for the page's origin,
// across navigations.
export function sessionCalls(page) {
  return page.evaluate(() => JSON.parse(sessionStorage.getItem('varnel-test-ipc') || '[]'));
}

export const emitted = (event, url) => ({ cmd: 'event.emit', args: { event, payload: { url } } });

// Puts `html` into the page's #area, runs `build` there, and activates #t: with
// `key` pressed on it, or a click at its middle while `modifiers` are held.
// The pointer is driven directly: Playwright's own checks before page.click
// walk up parentNode, which a form's named control may shadow.
export async function activateRow(page, { html, build, modifiers = [], key }) {
  await page.evaluate((markup) => {
    document.getElementById('area').innerHTML = markup;
    seen.length = 0;
    window.lastClick = null;
  }, html);
  if (build) await page.evaluate(build);
  if (key) {
    await page.focus('#t');
    await page.keyboard.press(key);
    return;
  }
  const box = await page.locator('#t').boundingBox();
  for (const modifier of modifiers) await page.keyboard.down(modifier);
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  for (const modifier of modifiers) await page.keyboard.up(modifier);
}
