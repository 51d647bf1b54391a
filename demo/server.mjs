// A stand-in for the service's site: answers for the service domain, its
// subdomains and a foreign test host on one TLS port, as the real site would
// towards the shell.
//
// Pages report what they see (POST /report) and take actions from a driver
// stream (GET /driver), so that a test, through the control port, waits for
// what a page reports and tells a page what to do:
//   GET  /control/events   every report and page request, as server-sent events
//   POST /control/report   publishes a report from outside the pages
//   POST /control/abort    {token}: cuts off the held download of that token
//   POST /control/finish   {token}: sends the rest of the held download of that token,
//                          or the redirect held under that token
//   POST /control/act      {client, code, wait}: runs `code` (an async function
//                          body) in that page; answers {value} or {error}, or at
//                          once when `wait` is false (for code that leaves the page)
//   POST /control/site     {up}: stops the site (its port refuses connections, and
//                          open ones are cut) or starts it again; answers once done
//
// With --untrusted-cert and --untrusted-key, the host "untrusted." + the service
// domain is served with that certificate, which the sandbox's CA did not sign.
//
// On any host, /hang-up cuts the connection off without an answer, as a
// service that restarts mid-request does; /redirect/held?to=URL&hold=T answers only once the control port's
// /control/finish {token: T} comes, then with a redirect to URL: a slow server
// that redirects. It reports redirect-held when it starts to wait.
//
// node demo/server.mjs --cert F --key F [--untrusted-cert F --untrusted-key F]
//                      [--port 443] [--control-port 8000] [--ready FIFO]
import { randomUUID } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import http2 from 'node:http2';
import { createSecureContext } from 'node:tls';
import { parseArgs } from 'node:util';
import { gzipSync } from 'node:zlib';
import { acceptChatSocket } from './chat.mjs';
import { pages } from './pages.mjs';

const { values: opts } = parseArgs({
  options: {
    cert: { type: 'string' },
    key: { type: 'string' },
    port: { type: 'string', default: '443' },
    'control-port': { type: 'string', default: '8000' },
    ready: { type: 'string' },
    'untrusted-cert': { type: 'string' },
    'untrusted-key': { type: 'string' },
  },
});

const STATIC = {
  '/static/site.css': 'text/css; charset=utf-8',
  '/static/site.js': 'text/javascript; charset=utf-8',
  // At the root: a worker controls no page above its script's folder.
  '/worker.js': 'text/javascript; charset=utf-8',
};
const staticFiles = new Map(Object.keys(STATIC).map((path) =>
  [path, readFileSync(new URL('./static/' + path.split('/').pop(), import.meta.url))]));

const watchers = new Set(); // control streams
const drivers = new Map(); // client -> {stream, queue}
const pending = new Map(); // act id -> resolve
const held = new Map(); // token -> {res, finish}: a download response sent in part, or a redirect waiting

function publish(event) {
  const line = `data: ${JSON.stringify({ ...event, at: Date.now() })}\n\n`;
  for (const res of watchers) res.write(line);
}

function driverFor(client) {
  let driver = drivers.get(client);
  if (!driver) drivers.set(client, driver = { stream: null, queue: [] });
  return driver;
}

function sendAct(client, act) {
  const driver = driverFor(client);
  if (driver.stream) driver.stream.write(`event: act\ndata: ${JSON.stringify(act)}\n\n`);
  else driver.queue.push(act);
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    req.on('data', (chunk) => chunks.push(chunk));
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    req.on('error', reject);
  });
}

function cookies(req) {
  const jar = {};
  for (const part of (req.headers.cookie || '').split(';')) {
    const at = part.indexOf('=');
    if (at > 0) jar[part.slice(0, at).trim()] = decodeURIComponent(part.slice(at + 1).trim());
  }
  return jar;
}

function send(res, status, type, body, headers = {}) {
  res.writeHead(status, { 'content-type': type, 'cache-control': 'no-store', ...headers });
  res.end(body);
}

async function site(req, res) {
  const host = (req.headers[':authority'] || req.headers.host || '').replace(/:\d+$/, '');
  const url = new URL(req.url, `https://${host}`);
  const path = url.pathname;
  if (path !== '/report' && path !== '/driver') {
    publish({ type: 'request', method: req.method, host, path, search: url.search,
      userAgent: req.headers['user-agent'] || '', httpVersion: req.httpVersion });
  }

  if (req.method === 'POST' && path === '/report') {
    let report;
    try {
      report = JSON.parse(await readBody(req));
    } catch {
      return send(res, 400, 'text/plain', 'bad report');
    }
    if (report.type === 'result' && pending.has(report.id)) {
      pending.get(report.id)(report);
      pending.delete(report.id);
    }
    publish({ ...report, host });
    return send(res, 204, 'text/plain', '');
  }

  if (path === '/driver') {
    const client = url.searchParams.get('client') || '';
    // Pages reach their stream on another host (see site.js).
    res.writeHead(200, { 'content-type': 'text/event-stream', 'cache-control': 'no-store',
      'access-control-allow-origin': req.headers.origin || '*' });
    res.write(': driver\n\n');
    const driver = driverFor(client);
    driver.stream = res;
    for (const act of driver.queue.splice(0)) res.write(`event: act\ndata: ${JSON.stringify(act)}\n\n`);
    req.on('close', () => {
      if (driver.stream === res) driver.stream = null;
    });
    return undefined;
  }

  if (req.method === 'POST' && (path === '/signin' || path === '/signout')) {
    const name = path === '/signin' ? (await readBody(req)).trim().slice(0, 40) : '';
    // A persistent cookie: the login is meant to outlive the program.
    const cookie = name
      ? `session=${encodeURIComponent(name)}; Path=/; Secure; SameSite=Lax; Max-Age=31536000`
      : 'session=; Path=/; Secure; SameSite=Lax; Max-Age=0';
    return send(res, 200, 'application/json', JSON.stringify({ user: name }), { 'set-cookie': cookie });
  }

  if (STATIC[path]) return send(res, 200, STATIC[path], staticFiles.get(path));

  if (path === '/redirect/held') return holdRedirect(res, url.searchParams);
  if (path === '/hang-up') return cutOff(res);

  const page = pages({ host, path, search: url.searchParams, user: cookies(req).session || '',
    userAgent: req.headers['user-agent'] || '', domain: process.env.SERVICE_DOMAIN,
    foreign: process.env.FOREIGN_HOST });
  if (page.redirect) return send(res, 302, 'text/plain', '', { location: page.redirect });
  if (page.download) return sendDownload(res, page.download);
  return send(res, page.status || 200, 'text/html; charset=utf-8', page.html, page.headers);
}

function sendDownload(res, { disposition, body: bytes, hold, gzip }) {
  // Compressed on the way, as many servers send files: the length said is the compressed one.
  const body = gzip ? gzipSync(bytes) : bytes;
  res.writeHead(200, { 'content-type': 'application/octet-stream', 'content-disposition': disposition,
    'content-length': body.length, 'cache-control': 'no-store', ...(gzip && { 'content-encoding': 'gzip' }) });
  if (!hold) return res.end(body);
  res.write(body.subarray(0, body.length / 2));
  held.set(hold, { res, finish: () => res.end(body.subarray(body.length / 2)) });
  // Dropped by the other side: a download the shell refused or cancelled.
  res.on('close', () => {
    if (held.get(hold)?.res !== res) return;
    held.delete(hold);
    publish({ type: 'download-closed', token: hold });
  });
  publish({ type: 'download-held', token: hold });
  return undefined;
}

function holdRedirect(res, search) {
  const hold = search.get('hold');
  held.set(hold, { res, finish: () => send(res, 302, 'text/plain', '', { location: search.get('to') }) });
  res.on('close', () => {
    if (held.get(hold)?.res === res) held.delete(hold);
  });
  publish({ type: 'redirect-held', token: hold });
}

// The answer is cut off: over HTTP/1 the connection goes, over HTTP/2 the
// request's stream is reset, as a service's proxy does when the service
// behind it restarts. (Ending the whole HTTP/2 session instead now and then
// left WebKitGTK's network stack waiting for good, with no failure reported.)
function cutOff(res) {
  if (res.stream) res.stream.close(http2.constants.NGHTTP2_INTERNAL_ERROR);
  else res.socket.destroy();
}

async function control(req, res) {
  const url = new URL(req.url, 'http://control');
  if (url.pathname === '/control/events') {
    res.writeHead(200, { 'content-type': 'text/event-stream', 'cache-control': 'no-store' });
    res.write(': events\n\n');
    watchers.add(res);
    req.on('close', () => watchers.delete(res));
    return;
  }
  if (req.method === 'POST' && url.pathname === '/control/report') {
    publish(JSON.parse(await readBody(req)));
    res.writeHead(204).end();
    return;
  }
  if (req.method === 'POST' && url.pathname === '/control/abort') {
    const { token } = JSON.parse(await readBody(req));
    if (held.has(token)) cutOff(held.get(token).res);
    held.delete(token);
    res.writeHead(204).end();
    return;
  }
  if (req.method === 'POST' && url.pathname === '/control/finish') {
    const { token } = JSON.parse(await readBody(req));
    if (held.has(token)) held.get(token).finish();
    held.delete(token);
    res.writeHead(204).end();
    return;
  }
  if (req.method === 'POST' && url.pathname === '/control/act') {
    const { client, code, wait = true } = JSON.parse(await readBody(req));
    const id = randomUUID();
    const answered = wait ? new Promise((resolve) => pending.set(id, resolve)) : { value: null };
    sendAct(client, { id, code });
    const report = await answered;
    res.writeHead(200, { 'content-type': 'application/json' });
    res.end(JSON.stringify('error' in report ? { error: report.error } : { value: report.value }));
    return;
  }
  if (req.method === 'POST' && url.pathname === '/control/site') {
    const { up } = JSON.parse(await readBody(req));
    await (up ? startSite() : stopSite());
    res.writeHead(204).end();
    return;
  }
  res.writeHead(404).end();
}

const tls = { cert: readFileSync(opts.cert), key: readFileSync(opts.key), allowHTTP1: true };
if (opts['untrusted-cert']) {
  const untrusted = createSecureContext({ cert: readFileSync(opts['untrusted-cert']),
    key: readFileSync(opts['untrusted-key']) });
  const untrustedHost = `untrusted.${process.env.SERVICE_DOMAIN}`;
  tls.SNICallback = (name, done) => done(null, name === untrustedHost ? untrusted : null);
}
const server = http2.createSecureServer(tls, (req, res) => {
  site(req, res).catch((err) => {
    console.error(err);
    if (!res.headersSent) send(res, 500, 'text/plain', 'error');
  });
});
const controlServer = http.createServer((req, res) => {
  control(req, res).catch((err) => {
    console.error(err);
    if (!res.headersSent) res.writeHead(500).end();
  });
});

// WebSockets come over HTTP/1.1: the site offers no WebSocket over HTTP/2.
server.on('upgrade', (req, socket) => {
  publish({ type: 'request', method: req.method, host: (req.headers.host || '').replace(/:\d+$/, ''),
    path: new URL(req.url, 'https://x').pathname, search: '', userAgent: req.headers['user-agent'] || '',
    httpVersion: req.httpVersion });
  if (!acceptChatSocket(req, socket)) socket.end('HTTP/1.1 404 Not Found\r\n\r\n');
});

// Open connections, so that a stopped site cuts them as a server going down would.
const sockets = new Set();
server.on('connection', (socket) => {
  sockets.add(socket);
  socket.on('close', () => sockets.delete(socket));
});
const startSite = () => (server.listening ? Promise.resolve()
  : new Promise((resolve) => server.listen(Number(opts.port), '127.0.0.1', resolve)));
function stopSite() {
  if (!server.listening) return Promise.resolve();
  const closed = new Promise((resolve) => server.close(resolve));
  for (const socket of sockets) socket.destroy();
  return closed;
}

await Promise.all([
  startSite(),
  new Promise((resolve) => controlServer.listen(Number(opts['control-port']), '127.0.0.1', resolve)),
]);
if (opts.ready) writeFileSync(opts.ready, 'ready\n');
process.on('SIGTERM', () => process.exit(0));
