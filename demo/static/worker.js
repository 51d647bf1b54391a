// The stand-in site's service worker, as a chat app's: it shows the
// notifications a page hands it, and a click on one focuses that page.
'use strict';

function report(type, data) {
  return fetch('/report', { method: 'POST', headers: { 'content-type': 'application/json' },
    body: JSON.stringify(Object.assign({ type: type, path: 'worker' }, data)) }).catch(function () {});
}

self.addEventListener('install', function () { self.skipWaiting(); });
self.addEventListener('activate', function (event) { event.waitUntil(self.clients.claim()); });

self.addEventListener('message', function (event) {
  var title = event.data.title;
  event.waitUntil(self.registration.showNotification(title, { body: event.data.body, data: { client: event.source.id } })
    .then(function () { return report('worker-notification-shown', { title: title }); },
      function (err) { return report('worker-notification-shown', { title: title, error: String(err) }); }));
});

self.addEventListener('notificationclick', function (event) {
  event.notification.close();
  var title = event.notification.title;
  event.waitUntil(self.clients.get(event.notification.data.client).then(function (client) {
    if (!client) return report('worker-notification-click', { title: title, focused: 'no client' });
    return client.focus().then(function () { return report('worker-notification-click', { title: title, focused: true }); },
      function (err) { return report('worker-notification-click', { title: title, focused: String(err) }); });
  }));
});
