// A chat page as the service's would sit all day: one WebSocket open to the
// site, which sends a small message every ten seconds; the page appends each
// to its list. The idle benchmark measures programs that show it.
import { createHash } from 'node:crypto';
import { page } from './pages.mjs';

export const CHAT_PATH = '/chat';
const SOCKET_PATH = '/chat/socket';
const MESSAGE_SECONDS = 10;

export function chat() {
  return page({
    title: 'Chat - Orvane',
    body: `<main class="room-view">
  <ul class="messages" id="messages"></ul>
</main>`,
    script: `
  var list = document.getElementById('messages');
  var socket = new WebSocket('wss://' + location.host + '${SOCKET_PATH}');
  socket.addEventListener('open', function () { site.report('chat-open'); });
  socket.addEventListener('message', function (event) {
    var item = document.createElement('li');
    item.className = 'message';
    item.textContent = event.data;
    list.appendChild(item);
  });
  socket.addEventListener('close', function (event) { site.report('chat-closed', { code: event.code }); });`,
  });
}

// The least of RFC 6455 the page needs: the handshake, and short text frames
// to the page. What the page sends is read and dropped; its close ends the socket.
const sockets = new Set();
let ticker = null;
let sent = 0;

function frame(text) {
  const payload = Buffer.from(text, 'utf8');
  return Buffer.concat([Buffer.from([0x81, payload.length]), payload]); // short texts only: under 126 bytes
}

function tick() {
  sent += 1;
  const message = frame(JSON.stringify({ from: 'Amal', text: `Message ${sent}`, at: Date.now() }));
  for (const socket of sockets) socket.write(message);
}

// Answers an upgrade request; false when it is not the chat's.
export function acceptChatSocket(req, socket) {
  const key = req.headers['sec-websocket-key'];
  if (new URL(req.url, 'https://x').pathname !== SOCKET_PATH || !key) return false;
  const accept = createHash('sha1').update(`${key}258EAFA5-E914-47DA-95CA-C5AB0DC85B11`).digest('base64');
  socket.write(['HTTP/1.1 101 Switching Protocols', 'Upgrade: websocket', 'Connection: Upgrade',
    `Sec-WebSocket-Accept: ${accept}`, '', ''].join('\r\n'));
  sockets.add(socket);
  socket.on('data', (data) => {
    if ((data[0] & 0x0f) === 0x8) socket.end(); // a close frame
  });
  socket.on('error', () => socket.destroy());
  socket.on('close', () => {
    sockets.delete(socket);
    if (sockets.size === 0) ticker = (clearInterval(ticker), null);
  });
  ticker ??= setInterval(tick, MESSAGE_SECONDS * 1000);
  return true;
}
