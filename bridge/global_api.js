// The host's global API object, added to every page when the settings switch
// it on. A thin, frozen front over the IPC object: every call still passes the
// host's permission test, so it grants a page nothing the IPC object does not.
(function () {
  'use strict';
  var ipc = window.__VARNEL_IPC__;
  if (!ipc || window.__VARNEL__) return;

  function invoke(cmd, args) {
    return ipc.invoke(cmd, args || {});
  }

  function command(cmd) {
    return function () { return invoke(cmd); };
  }

  Object.defineProperty(window, '__VARNEL__', {
    value: Object.freeze({
      invoke: invoke,
      event: Object.freeze({
        emit: function (event, payload) { return invoke('event.emit', { event: event, payload: payload }); },
        // `handler` receives {event, payload} for every emit of that name, from any window.
        listen: function (event, handler) { return invoke('event.listen', { event: event, handler: handler }); }
      }),
      window: Object.freeze({
        close: command('window.close'),
        maximize: command('window.maximize'),
        minimize: command('window.minimize'),
        unmaximize: command('window.unmaximize'),
        toggleMaximize: command('window.toggle_maximized'),
        focus: command('window.focus'),
        startDragging: command('window.begin_move')
      })
    }),
    enumerable: false,
    configurable: false,
    writable: false
  });
})();
