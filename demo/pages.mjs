// The stand-in site's pages. Every page starts with the same first script,
// which notes what the page finds before any of its own code runs, and then
// loads the shared reporter and driver.
import { capabilities, download } from './capabilities.mjs';
import { CHAT_PATH, chat } from './chat.mjs';
import { extras } from './extras.mjs';
import { navigationPages } from './navigation.mjs';
import { strictPolicy } from './strict-policy.mjs';
import { stuck } from './stuck.mjs';

export const ROOMS = [
  ['general', 'General', 'Announcements and hellos'],
  ['design', 'Design', 'Mock-ups, colours, type'],
  ['support', 'Support', 'Questions from customers'],
  ['random', 'Random', 'Everything else'],
  ['travel', 'Travel', 'Trips and tickets'],
  ['music', 'Music', 'What is playing'],
  ['books', 'Books', 'Reading club'],
  ['games', 'Games', 'Friday night'],
];

const escape = (text) => String(text).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

const FIRST_LOOK = `<script>
  window.__firstLook = {
    at: performance.timeOrigin + performance.now(),
    ipc: typeof window.__VARNEL_IPC__,
    invoke: typeof (window.__VARNEL_IPC__ || {}).invoke,
    electron: typeof window.electron,
    globalApi: typeof window.__VARNEL__,
    rootClass: document.documentElement.className,
    rootScheme: document.documentElement.style.colorScheme,
    userAgent: navigator.userAgent
  };
</script>`;

export function page({ title, body, htmlClass = '', bodyClass = '', script = '' }) {
  return `<!doctype html>
<html lang="en" class="${htmlClass}">
<head>
<meta charset="utf-8">
<title>${escape(title)}</title>
${FIRST_LOOK}
<script src="/static/site.js"></script>
<link rel="stylesheet" href="/static/site.css">
</head>
<body class="${bodyClass}">
${body}
${script ? `<script>${script}</script>` : ''}
</body>
</html>`;
}

function titlebar(title) {
  return `<header class="titlebar">
  <div class="drag-area" style="-webkit-app-region: drag">
    <span class="logo">O</span><span class="app-name">${escape(title)}</span>
  </div>
  <div class="window-buttons">
    <button id="win-min" title="Minimise" onclick="window.electron.send('win-action', 'min')">&#8211;</button>
    <button id="win-max" title="Maximise" onclick="window.electron.send('win-action', 'max')">&#9633;</button>
    <button id="win-close" class="close" title="Close" onclick="window.electron.send('win-action', 'close')">&#10005;</button>
  </div>
</header>`;
}

// The site keeps the signed-in name in a cookie (the server sees it) and in
// local storage (the pages see it): both must survive in the shell's profile.
const SHOW_USER_SCRIPT = `
  function showUser() {
    var stored = localStorage.getItem('user') || '';
    var cookie = (document.cookie.match(/(?:^|; )session=([^;]*)/) || [])[1];
    document.getElementById('stored-user').textContent = stored || 'nobody';
    var form = document.getElementById('signin');
    if (form) {
      form.hidden = !!stored;
      document.getElementById('signed-in').hidden = !stored;
    }
    site.report('user', { stored: stored, cookie: cookie ? decodeURIComponent(cookie) : '',
      server: document.getElementById('server-user').dataset.user });
  }
  showUser();
`;

const SIGN_IN_SCRIPT = SHOW_USER_SCRIPT + `
  async function signIn(event) {
    event.preventDefault();
    var name = document.getElementById('name').value.trim() || 'Guest';
    await fetch('/signin', { method: 'POST', body: name });
    localStorage.setItem('user', name);
    showUser();
  }
  async function signOut() {
    await fetch('/signout', { method: 'POST' });
    localStorage.removeItem('user');
    showUser();
  }
  document.getElementById('signin').addEventListener('submit', signIn);
  document.getElementById('signout').addEventListener('click', signOut);
`;

function desktop({ domain, foreign, user }) {
  const rooms = ROOMS.map(([id, name, topic], i) => `
    <li class="room">
      <a class="room-link" id="open-${id}" href="/room/${id}" onclick="event.preventDefault(); window.open(this.href)">
        <span class="avatar c${i % 6}">${name[0]}</span>
        <span class="room-text"><b>${name}</b><small>${topic}</small></span>
      </a>
      <button class="pop" id="send-${id}" title="Open in its own window"
        onclick="window.electron.send('open-room-window', { url: '/room/${id}' })">&#8599;</button>
    </li>`).join('');
  return page({
    title: 'Orvane',
    body: `${titlebar('Orvane')}
<div class="layout">
  <nav class="sidebar">
    <h2>Rooms</h2>
    <ul class="rooms">${rooms}</ul>
  </nav>
  <main class="content">
    <section class="card hero">
      <h1>Welcome to Orvane</h1>
      <p>Open a room from the list: a click opens it through <code>window.open</code>,
        the arrow through the desktop message API. Each room gets a window of its own.</p>
    </section>
    <section class="card">
      <h2>Your account</h2>
      <form id="signin">
        <input id="name" placeholder="Your name" autocomplete="off">
        <button type="submit" class="primary">Sign in</button>
      </form>
      <p id="signed-in" hidden>Signed in as <b id="stored-user"></b>
        <button id="signout" type="button">Sign out</button></p>
      <p class="muted">The server saw: <span id="server-user" data-user="${escape(user)}">${user ? escape(user) : 'no session cookie'}</span></p>
    </section>
    <section class="card">
      <h2>Elsewhere</h2>
      <ul class="links">
        <li><a id="foreign-link" href="https://${foreign}/news?id=7&amp;ref=orvane%20app">Today's news on ${foreign}</a></li>
        <li><a id="mail-link" href="mailto:help@${domain}?subject=Hello%20there&amp;body=a%26b">Write to help@${domain}</a></li>
        <li><a id="about-link" href="/about">About this device</a> (stays here)</li>
      </ul>
    </section>
    <section class="card">
      <h2>Status from ${foreign}</h2>
      <iframe id="widget" src="https://widgets.${foreign}/widget" title="status"></iframe>
    </section>
    <section class="card">
      <h2>Recent activity</h2>
      <ul class="activity">
        <li><span class="avatar c2">S</span><span><b>Sara</b> in #support<small>Is the Linux build out yet?</small></span></li>
        <li><span class="avatar c5">O</span><span><b>Omar</b> in #design<small>New icons are in the shared folder.</small></span></li>
        <li><span class="avatar c4">L</span><span><b>Lina</b> in #travel<small>Tickets booked for Thursday.</small></span></li>
      </ul>
    </section>
  </main>
</div>`,
    script: SIGN_IN_SCRIPT,
  });
}

function room({ id, user }) {
  const known = ROOMS.find(([key]) => key === id);
  const name = known ? known[1] : id;
  return page({
    title: `${name} - Orvane`,
    body: `${titlebar(`# ${name}`)}
<main class="room-view">
  <div class="messages">
    <p class="message"><span class="avatar c1">A</span><span><b>Amal</b> Good morning, everyone.</span></p>
    <p class="message"><span class="avatar c3">R</span><span><b>Rami</b> The new build is out.</span></p>
    <p class="message own"><span>Signed in here as <b id="stored-user"></b>; the server saw
      <b id="server-user" data-user="${escape(user)}">${user ? escape(user) : 'no session cookie'}</b>.</span></p>
  </div>
  <form class="composer" onsubmit="event.preventDefault()">
    <input id="draft" placeholder="Message #${escape(name)}" autocomplete="off"><button class="primary">Send</button>
  </form>
</main>`,
    script: SHOW_USER_SCRIPT,
  });
}

function about({ userAgent }) {
  return page({
    title: 'About this device - Orvane',
    body: `${titlebar('About this device')}
<main class="content narrow">
  <section class="card">
    <h2>What the page reads</h2>
    <dl>
      <dt>navigator.userAgent</dt><dd id="ua"></dd>
      <dt>User-Agent header</dt><dd id="ua-header">${escape(userAgent)}</dd>
      <dt>prefers-color-scheme: dark</dt><dd id="dark"></dd>
      <dt>prefers-color-scheme: light</dt><dd id="light"></dd>
      <dt>Colour scheme in style sheets</dt><dd id="css-scheme"></dd>
      <dt>Colour scheme of the page</dt><dd id="scheme"></dd>
      <dt>Stored theme</dt><dd id="theme"></dd>
    </dl>
    <p><a href="/desktop?is_desktop_app=true&amp;lang=ar">Back</a></p>
  </section>
</main>`,
    script: `
  var seen = {
    userAgent: navigator.userAgent,
    dark: matchMedia('(prefers-color-scheme: dark)').matches,
    light: matchMedia('(prefers-color-scheme: light)').matches,
    cssScheme: getComputedStyle(document.body).getPropertyValue('--scheme').trim(),
    scheme: getComputedStyle(document.documentElement).colorScheme,
    theme: localStorage.getItem('theme')
  };
  document.getElementById('ua').textContent = seen.userAgent;
  document.getElementById('dark').textContent = seen.dark;
  document.getElementById('light').textContent = seen.light;
  document.getElementById('css-scheme').textContent = seen.cssScheme;
  document.getElementById('scheme').textContent = seen.scheme;
  document.getElementById('theme').textContent = seen.theme;
  site.report('about', seen);`,
  });
}

// Shown inside the service's page from a foreign origin: it tries to reach the
// host, and reports how each way was refused.
function widget() {
  return page({
    title: 'Status',
    bodyClass: 'widget',
    body: `<p><span class="dot"></span> All systems normal</p><p class="muted" id="probe"></p>`,
    script: `
  var probe = { ownIpc: typeof window.__VARNEL_IPC__, electron: typeof window.electron };
  try {
    probe.parentIpc = typeof parent.__VARNEL_IPC__;
  } catch (err) {
    probe.parentIpc = site.describe(err);
  }
  document.getElementById('probe').textContent = probe.ownIpc === 'undefined'
    ? 'A frame from another site: no way to the desktop host.' : 'This frame can reach the host!';
  site.report('probe', probe);`,
  });
}

function foreignPage({ host }) {
  return page({
    title: `News - ${host}`,
    body: `<main class="content narrow">
  <section class="card hero"><h1>${escape(host)}</h1><p>A page of another site.</p></section>
</main>`,
  });
}

function plain({ title, text }) {
  return page({ title, body: `<main class="content narrow"><section class="card"><h1>${escape(text)}</h1></section></main>` });
}

export function pages({ host, path, search, user, userAgent, domain, foreign }) {
  if (path === '/capabilities') {
    return { html: capabilities({ host, domain, foreign, frames: search.get('frames'), page }) };
  }
  if (path.startsWith('/download/')) return download({ path, search });
  const navigation = navigationPages({ host, path, domain, foreign });
  if (navigation) return navigation;
  const service = host === domain || host.endsWith('.' + domain);
  if (service) {
    if (path === '/') return { redirect: '/desktop?is_desktop_app=true&lang=ar' };
    if (path === '/desktop') return { html: desktop({ domain, foreign, user }) };
    if (path === '/about') return { html: about({ userAgent }) };
    // Starts dark, as a page restored from a dark session would.
    if (path === '/probe') return { html: page({ title: 'probe', htmlClass: 'dark keep', body: '<p>probe</p>' }) };
    if (path === '/extras') return { html: extras({ foreign }) };
    if (path === '/strict-policy') return strictPolicy({ foreign });
    if (path === '/stuck') return { html: stuck() };
    if (path === CHAT_PATH) return { html: chat() };
    // The engine keeps no page served with no-store in its back/forward cache.
    if (path === '/kept') {
      return { html: plain({ title: 'kept', text: 'A page the engine may keep' }), headers: { 'cache-control': 'no-cache' } };
    }
    const match = path.match(/^\/room\/([^/]+)/);
    if (match) return { html: room({ id: decodeURIComponent(match[1]), user }) };
  } else if (path === '/widget') {
    return { html: widget() };
  } else if (path === '/news' || path === '/page') {
    return { html: foreignPage({ host }) };
  }
  if (path === '/blank') return { html: plain({ title: 'blank', text: host }) };
  return { status: 404, html: plain({ title: 'Not found', text: 'Not found' }) };
}
