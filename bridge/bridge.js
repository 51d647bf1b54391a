(function () {
  'use strict';
  var ipc = window.__VARNEL_IPC__;
  if (!ipc) return;
})();
