// Varnel page bridge: runs at the start of every top-level document of the
// shell's windows, before the page's scripts, so that the service's site, written
// for the earlier desktop build, runs unchanged. One enclosing function keeps
// the page free of globals it is not meant to see. Nothing here may throw into
// the page: host calls are fire-and-forget and their failures are dropped.
(function () {
  'use strict';

  // Outside the shell there is no IPC object: leave the page as the engine made it.
  var ipc = window.__VARNEL_IPC__;
  if (!ipc) return;

  var SERVICE_DOMAIN = '@SERVICE_DOMAIN@';
  var SERVICE_SUFFIX = '.' + SERVICE_DOMAIN;
  var UA_MARKER = 'TeskDesktopApp';
  var UA_TOKEN = ' VarnelDesktopApp/@PROJECT_VERSION@';
  // Inline style only: a region set by a style sheet does not count.
  var DRAG_SELECTOR = '[style*="app-region: drag"]';
  var DRAG_AREA = DRAG_SELECTOR + ', .titlebar, .title-drag-area';
  // Presses on controls must reach them, even inside a drag area.
  var NO_DRAG = 'button, a, input, textarea';

  function ignore() {}

  // The engine's own accessors, taken before any script of the page runs. The
  // walks below read the document through them alone: a form exposes its named
  // controls over its built-in properties (a control named "parentNode" makes
  // the form's parent that control, whose parent is the form again), and the
  // page may replace any method of its prototypes.
  var HTML_NS = 'http://www.w3.org/1999/xhtml';
  var SVG_NS = 'http://www.w3.org/2000/svg';
  var XLINK_NS = 'http://www.w3.org/1999/xlink';
  var apply = Reflect.apply;
  var NativeURL = URL;
  var pathOf = Event.prototype.composedPath;
  var closestOf = Element.prototype.closest;
  var getAttributeOf = Element.prototype.getAttribute;
  var getAttributeNSOf = Element.prototype.getAttributeNS;
  var localNameOf = Object.getOwnPropertyDescriptor(Element.prototype, 'localName').get;
  var namespaceOf = Object.getOwnPropertyDescriptor(Element.prototype, 'namespaceURI').get;
  var baseURIOf = Object.getOwnPropertyDescriptor(Node.prototype, 'baseURI').get;
  var anchorHrefOf = Object.getOwnPropertyDescriptor(HTMLAnchorElement.prototype, 'href').get;
  var areaHrefOf = Object.getOwnPropertyDescriptor(HTMLAreaElement.prototype, 'href').get;

  // Never throws: a host call that fails at once becomes a rejected promise.
  function invoke(cmd, args) {
    try {
      return Promise.resolve(ipc.invoke(cmd, args || {}));
    } catch (err) {
      return Promise.reject(err);
    }
  }

  function emitEvent(name, payload) {
    invoke('event.emit', { event: name, payload: payload }).catch(ignore);
  }

  // Plain text comparison on the parser's host name (already lower case and
  // ASCII). Subdomains of localhost and 127.0.0.1 are not ours on this side.
  function isOwnHost(host) {
    return host === 'localhost' || host === '127.0.0.1' || host === SERVICE_DOMAIN ||
      host.endsWith(SERVICE_SUFFIX);
  }

  // A room is a page of the service over TLS; plain HTTP only from a
  // developer's local server. The shell holds the same rule.
  function isRoomScheme(target) {
    return target.protocol === 'https:' ||
      (target.protocol === 'http:' && (target.hostname === 'localhost' || target.hostname === '127.0.0.1'));
  }

  // The payload carries the resolved address: the shell parses it without a
  // base, so a relative one would open no window. An own host's name on any
  // other scheme (a local file, the shell's own origin, plain HTTP) goes nowhere.
  function openUrl(url) {
    if (!url) return;
    var target;
    try {
      target = new NativeURL(url, location.href);
    } catch (err) {
      return;
    }
    if (!isOwnHost(target.hostname)) {
      emitEvent('tesk-open-external', { url: target.href });
    } else if (isRoomScheme(target)) {
      emitEvent('tesk-open-window', { url: target.href });
    }
  }

  function winAction(action) {
    var cmd;
    switch (action) {
      case 'min': cmd = 'window.minimize'; break;
      case 'max': cmd = 'window.toggle_maximized'; break;
      case 'close': cmd = 'window.close'; break;
      default: return;
    }
    invoke(cmd).catch(ignore);
  }

  // 0. Light theme: the site takes its theme from storage, from the colour-scheme
  // query and from the root's "dark" class. Each step fails on its own.
  try {
    if (localStorage.getItem('theme') !== 'light') localStorage.setItem('theme', 'light');
  } catch (err) { /* storage may be unavailable on this document */ }

  try {
    if (typeof window.matchMedia === 'function' && !window.__qxMM) {
      var nativeMM = window.matchMedia.bind(window);
      window.__qxMM = true;
      window.matchMedia = function (query) {
        var list = nativeMM(query);
        if (typeof query === 'string' && query.indexOf('prefers-color-scheme') !== -1) {
          // Only the answer changes; change events still carry the engine's value.
          try {
            Object.defineProperty(list, 'matches', { configurable: true, get: function () { return false; } });
          } catch (err) { /* keep the engine's answer */ }
        }
        return list;
      };
    }
  } catch (err) { /* leave matchMedia alone */ }

  var themeWatchStarted = false;
  var DARK_CLASS = /(^|[\t\n\f\r ])dark([\t\n\f\r ]|$)/;
  // The inline colour scheme as the engine writes it. Attributes first: the
  // root's style object costs a document more on its first use than the rest
  // of the bridge together, so it is only touched when the page has an inline
  // style of its own.
  var LIGHT_STYLE = 'color-scheme: light;';

  function stripDark() {
    var root = document.documentElement;
    if (!root || !('style' in root)) return;
    // Test first: removing an absent class still rewrites the attribute and
    // would wake the observer again.
    var classes = root.getAttribute('class');
    if (classes && DARK_CLASS.test(classes)) root.classList.remove('dark');
    var inline = root.getAttribute('style');
    if (!inline) {
      root.setAttribute('style', LIGHT_STYLE);
    } else if (inline !== LIGHT_STYLE && root.style.colorScheme !== 'light') {
      root.style.colorScheme = 'light';
    }
  }

  function startWatch() {
    stripDark();
    if (themeWatchStarted) return;
    themeWatchStarted = true;
    try {
      new MutationObserver(stripDark).observe(document.documentElement,
        { attributes: true, attributeFilter: ['class'] });
    } catch (err) { /* no root to watch */ }
  }

  // The root may not exist yet at document start.
  if (document.documentElement) startWatch();
  window.addEventListener('DOMContentLoaded', startWatch);

  // 1. The desktop message API the site calls. A page that brings its own keeps it.
  if (!window.electron) {
    window.electron = {
      send: function (channel, data) {
        if (channel === 'win-action') {
          winAction(data);
        } else if (channel === 'open-room-window' || channel === 'open-page-window') {
          // The own-host rule alone picks the route, whichever channel asked.
          if (data && data.url) openUrl(data.url);
        } else if (channel === 'flash-window') {
          invoke('window.focus').catch(ignore);
        }
      },
      // The shell never sends anything back.
      on: function () {},
      once: function () {},
      removeListener: function () {}
    };
  }

  // 2. No browser windows of the page's own: every opened URL is routed by host.
  window.open = function (url) {
    openUrl(url);
    return null;
  };

  // The absolute address a link element leads to: an HTML <a> or <area>, or
  // an SVG <a>; "" for any other node and for a link without an address.
  // Throws for what is no element (the document, the window).
  function linkAddress(node) {
    var space = apply(namespaceOf, node, []);
    var name = apply(localNameOf, node, []);
    if (space === HTML_NS && name === 'a') return apply(anchorHrefOf, node, []);
    if (space === HTML_NS && name === 'area') return apply(areaHrefOf, node, []);
    if (space !== SVG_NS || name !== 'a') return '';
    var raw = apply(getAttributeOf, node, ['href']);
    if (raw === null) raw = apply(getAttributeNSOf, node, [XLINK_NS, 'href']);
    return raw === null ? '' : new NativeURL(raw, apply(baseURIOf, node, [])).href;
  }

  // The nearest link around the click, from the target up to the document,
  // through open shadow roots to their hosts. The path is the engine's list,
  // made once for the event: the walk ends with it whatever the markup says.
  function clickedLink(event) {
    var path = apply(pathOf, event, []);
    for (var i = 0; i < path.length && path[i] !== document; i++) {
      var address;
      try {
        address = linkAddress(path[i]);
      } catch (err) {
        continue;
      }
      if (address) return address;
    }
    return '';
  }

  // 3. Foreign links go to the system browser; in the capture phase, so the
  // page's handlers below the document never see such a click.
  document.addEventListener('click', function (event) {
    var address = clickedLink(event);
    if (!address) return;
    var target;
    try {
      target = new NativeURL(address, location.href);
    } catch (err) {
      return;
    }
    if (isOwnHost(target.hostname)) return;
    // Of the links without a host name only mail goes out: javascript:, blob:
    // and data: links run the page's handlers and save its attachments.
    if (!target.hostname && target.protocol !== 'mailto:') return;
    event.preventDefault();
    event.stopPropagation();
    emitEvent('tesk-open-external', { url: address });
  }, true);

  // 4. The windows have no frame: a primary press on the site's title bar moves
  // the window. The page still gets the press.
  document.addEventListener('mousedown', function (event) {
    if (event.which !== 1) return;
    var inDragArea;
    try {
      inDragArea = !apply(closestOf, event.target, [NO_DRAG]) && apply(closestOf, event.target, [DRAG_AREA]);
    } catch (err) {
      return; // not an element
    }
    if (inDragArea) invoke('window.begin_move').catch(ignore);
  }, true);

  // 5. The site detects the desktop build by the user agent its scripts read;
  // requests keep the engine's own.
  try {
    if (navigator.userAgent.indexOf(UA_MARKER) === -1) {
      Object.defineProperty(navigator, 'userAgent', {
        configurable: true,
        get: function () { return this.appName + UA_TOKEN; }
      });
    }
  } catch (err) { /* keep the engine's user agent */ }
})();
