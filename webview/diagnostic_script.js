
(function () {
  // Injected into every document before the page's own scripts. Reports page events,
  // script errors, failed loads and the client's start-screen progress to the launcher,
  // which logs each message as a "js: " line. Plain ES2017, no modules: it runs as-is in
  // whatever document the web view creates.
  var lastKey = '';
  var pollTimer = null;

  function send(m) {
    try {
      if (window.chrome && window.chrome.webview) {
        window.chrome.webview.postMessage(String(m));
      }
    } catch (e) {}
  }

  function describe(value) {
    if (value && (value.stack || value.message)) {
      return value.stack || value.message;
    }
    return String(value);
  }

  send('doc-start href=' + location.href);

  // Capture phase: load failures of images, scripts and style sheets do not bubble.
  window.addEventListener('error', function (e) {
    try {
      var t = e.target;
      if (t && t !== window && t.nodeType === 1 && (t.src || t.href)) {
        send('resource-error tag=' + t.tagName + ' url=' + (t.src ? t.src : t.href));
        return;
      }
      send('window-error msg=' + (e.message || '') + ' src=' + (e.filename || '') + ':' +
           (e.lineno || 0) + ':' + (e.colno || 0));
    } catch (err) {}
  }, true);

  window.addEventListener('unhandledrejection', function (e) {
    try {
      send('unhandledrejection ' + describe(e.reason));
    } catch (err) {}
  });

  window.addEventListener('TrunkApplicationStarted', function () {
    send('event TrunkApplicationStarted wasmBindings=' + (window.wasmBindings ? 'true' : 'false'));
  });

  document.addEventListener('DOMContentLoaded', function () {
    send('DOMContentLoaded scripts=' + document.getElementsByTagName('script').length);
  });

  var previousConsoleError = console.error;
  console.error = function () {
    try {
      var parts = [];
      for (var i = 0; i < arguments.length; i++) {
        parts.push(describe(arguments[i]));
      }
      send('console.error ' + parts.join(' '));
    } catch (err) {}
    return previousConsoleError.apply(this, arguments);
  };

  window.addEventListener('tavrine-gpu-fault', function (e) {
    send('event tavrine-gpu-fault ' + JSON.stringify(e.detail === undefined ? null : e.detail));
  });

  function stopPolling() {
    clearInterval(pollTimer);
  }

  function poll() {
    try {
      var shell = document.getElementById('tavrine-shell');
      var statusEl = document.getElementById('login-status');
      var button = document.getElementById('enter-button');
      var canvas = document.getElementById('tavrine-canvas');
      var phase = 'none';
      if (shell) {
        phase = shell.dataset ? shell.dataset.phase : shell.getAttribute('data-phase');
      }
      var status = statusEl ? statusEl.textContent : '';
      var disabled = button ? button.disabled : null;
      var size = canvas ? canvas.width + 'x' + canvas.height : 'none';
      // Concatenation, not Array.join: a missing attribute must read as "undefined".
      var key = phase + '|' + disabled + '|' + size + '|' + status;
      if (key !== lastKey) {
        lastKey = key;
        send('dom-state phase=' + phase + ' btnDisabled=' + disabled + ' canvas=' + size +
             ' status=' + status);
      }
      if (phase === 'login' && disabled === false) {
        stopPolling();
      }
    } catch (e) {
      send('dom-err ' + String(e));
    }
  }

  pollTimer = setInterval(poll, 150);
  setTimeout(stopPolling, 15000);
})();
