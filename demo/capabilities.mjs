// Pages of the stand-in site that ask for what a chat page asks the desktop
// for (notifications, microphone, camera, the screen), and downloads of every
// kind.
//
//   /capabilities[?frames=1]       a page (on any host) whose actions a test
//                                  drives; with frames, a subdomain's and a
//                                  foreign site's copy inside it
//   /download/<name>?suggest=S     an attachment of known bytes, suggesting S
//                                  (default <name>) as its file name
//   ...&hold=T                     sends half, then waits for the control
//                                  port's /control/abort {token: T} to cut it
//                                  off, or its /control/finish to send the rest;
//                                  reports download-closed if the shell drops it
const escape = (text) => String(text).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

// What the test compares a saved file with.
export const downloadBytes = (name) => Buffer.from(`${name}\n`.repeat(4096));

export function capabilities({ host, domain, foreign, frames, page }) {
  const framed = frames
    ? `<iframe id="service-frame" style="height: 240px" src="https://chat.${domain}/capabilities"></iframe>
       <iframe id="foreign-frame" style="height: 240px" src="https://${foreign}/capabilities"></iframe>`
    : '';
  return page({
    title: `Capabilities - ${host}`,
    body: `<main class="content narrow">
  <section class="card">
    <p><button id="ask-notifications" type="button">Turn on notifications</button>
       <button id="share-screen" type="button">Share screen</button>
       <a id="download-link" href="/download/clicked.txt" download>Save clicked.txt</a></p>
    <h1>${escape(host)}</h1>
    <p>Notifications: <b id="notification-permission"></b></p>
    <p>WebRTC: <b id="webrtc"></b></p>
  </section>
  ${framed}
</main>`,
    script: `
  document.getElementById('notification-permission').textContent =
    typeof Notification === 'function' ? Notification.permission : 'none';
  document.getElementById('webrtc').textContent = typeof RTCPeerConnection;
  site.report('capabilities', {
    notification: typeof Notification === 'function' ? Notification.permission : 'none',
    webrtc: typeof RTCPeerConnection === 'function'
  });
  // The engine asks only on a user's click.
  document.getElementById('ask-notifications').addEventListener('click', function () {
    Notification.requestPermission().then(function (permission) {
      document.getElementById('notification-permission').textContent = permission;
      site.report('notification-permission', { permission: permission });
    });
  });
  // Shows a notification; its click and its end are reported.
  window.notify = function (title, body) {
    var shown = new Notification(title, { body: body });
    shown.onclick = function () { site.report('notification-click', { title: title }); };
    shown.onclose = function () { site.report('notification-close', { title: title }); };
    return true;
  };
  // Has the site's service worker show a notification, as a chat app's worker
  // does for a message; its click is reported by the worker.
  window.workerNotify = function (title, body) {
    return navigator.serviceWorker.register('/worker.js').then(function () {
      return navigator.serviceWorker.ready;
    }).then(function (registration) {
      registration.active.postMessage({ title: title, body: body });
      return true;
    });
  };
  // The kinds of the tracks getUserMedia gave, or the error's name.
  window.capture = function () {
    return navigator.mediaDevices.getUserMedia({ audio: true, video: true }).then(function (stream) {
      var kinds = stream.getTracks().map(function (t) { return t.kind; }).sort();
      stream.getTracks().forEach(function (t) { t.stop(); });
      return kinds;
    }, function (err) { return err.name; });
  };
  // The engine shares the screen only on a user's click; what the page got,
  // the kinds of the stream's tracks or the error's name, is reported.
  document.getElementById('share-screen').addEventListener('click', function () {
    navigator.mediaDevices.getDisplayMedia({ video: true }).then(function (stream) {
      var kinds = stream.getTracks().map(function (t) { return t.kind; }).sort();
      stream.getTracks().forEach(function (t) { t.stop(); });
      site.report('screen-share', { kinds: kinds });
    }, function (err) { site.report('screen-share', { error: err.name }); });
  });
  // Starts a download as a page's script saves a file, through a link with
  // a download attribute.
  window.downloadHere = function (url) {
    var link = document.createElement('a');
    link.href = url;
    link.download = '';
    document.body.appendChild(link);
    link.click();
    link.remove();
    return true;
  };
  // Starts a download by going to the attachment; the document stays, but
  // the engine stops its loads, the test's stream among them.
  window.downloadByNavigation = function (url) {
    location.assign(url);
    return true;
  };
  // Starts a download in a hidden frame of its own.
  window.download = function (url) {
    var frame = document.createElement('iframe');
    frame.hidden = true;
    frame.src = url;
    document.body.appendChild(frame);
    return true;
  };`,
  });
}

export function download({ path, search }) {
  const name = decodeURIComponent(path.slice('/download/'.length));
  const suggest = search.get('suggest') ?? name;
  return {
    download: {
      disposition: `attachment; filename*=UTF-8''${encodeURIComponent(suggest)}`,
      body: downloadBytes(name),
      hold: search.get('hold'),
      gzip: search.get('encoding') === 'gzip',
    },
  };
}
