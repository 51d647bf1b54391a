// Shared by every page of the stand-in site: reports what the page sees to the
// server, and runs the actions a test sends through the driver stream.
(function () {
  'use strict';
  var client = Math.random().toString(36).slice(2) + Date.now().toString(36);

  function report(type, data) {
    var body = JSON.stringify(Object.assign({ type: type, client: client, path: location.pathname,
      href: location.href, top: window.top === window }, data || {}));
    return fetch('/report', { method: 'POST', body: body, keepalive: true,
      headers: { 'content-type': 'application/json' } }).catch(function () {});
  }

  function describe(value) {
    if (value instanceof Error) return value.name + ': ' + value.message;
    if (value && typeof value === 'object' && 'message' in value) return String(value.message);
    return String(value);
  }

  window.site = { client: client, report: report, describe: describe };

  report('hello', { title: document.title, firstLook: window.__firstLook || null,
    referrer: document.referrer });
  window.addEventListener('load', function () {
    // Two frames: the page has been painted once its load is reported.
    requestAnimationFrame(function () {
      requestAnimationFrame(function () { report('load'); });
    });
  });
  window.addEventListener('pagehide', function () { report('pagehide'); });
  window.addEventListener('pageshow', function (event) {
    if (event.persisted) report('restored');
  });
  document.addEventListener('visibilitychange', function () {
    report('visibility', { state: document.visibilityState });
  });
  // The page's own view of clicks, at the end of their way up: a click that
  // the bridge has taken never arrives here.
  ['click', 'auxclick'].forEach(function (name) {
    window.addEventListener(name, function (event) {
      var link = event.target.closest && event.target.closest('a');
      report(name, { button: event.button, link: link ? link.href : null,
        prevented: event.defaultPrevented });
    });
  });
  document.addEventListener('mousedown', function (event) {
    var bar = event.target.closest && event.target.closest('.titlebar');
    report('mousedown', { button: event.button, titlebar: !!bar, x: event.screenX, y: event.screenY });
  });

  var AsyncFunction = Object.getPrototypeOf(async function () {}).constructor;
  // With six windows' streams open to one host, WebKit started no further
  // request to it: spread the streams over several host names.
  var driverHost = 'd' + Math.floor(Math.random() * 16) + '.driver.test';
  var driver = new EventSource('https://' + driverHost + '/driver?client=' + client);
  driver.addEventListener('act', function (message) {
    var act = JSON.parse(message.data);
    Promise.resolve()
      .then(function () { return new AsyncFunction(act.code)(); })
      .then(function (value) { report('result', { id: act.id, value: value === undefined ? null : value }); },
        function (err) { report('result', { id: act.id, error: describe(err) }); });
  });
})();
