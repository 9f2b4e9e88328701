// Varnholt 6173 demo client: starts the WebAssembly core, asks the host for the realm,
// draws the northern wall and opens the login screen.
(function () {
  'use strict';

  var shell = window.TavrineShell;
  var WASM_URL = 'varnholt_client_bg.wasm';
  var MIN_LOADING_MS = 600;

  function delay(ms) {
    return new Promise(function (resolve) { setTimeout(resolve, ms); });
  }

  function instantiateCore() {
    if (WebAssembly.instantiateStreaming) {
      return WebAssembly.instantiateStreaming(fetch(WASM_URL)).catch(function () {
        return instantiateFromBytes();
      });
    }
    return instantiateFromBytes();
  }

  // Servers that do not send application/wasm defeat instantiateStreaming.
  function instantiateFromBytes() {
    return fetch(WASM_URL).then(function (r) {
      if (!r.ok) {
        throw new Error('client core not found (' + r.status + ')');
      }
      return r.arrayBuffer();
    }).then(function (bytes) {
      return WebAssembly.instantiate(bytes);
    });
  }

  function makeBindings(instance) {
    var exports = instance.exports;
    return {
      memory: exports.memory,
      // 32-bit FNV-1a of the text's UTF-8 bytes, computed by the core.
      sigil: function (text) {
        var bytes = new TextEncoder().encode(text);
        var view = new Uint8Array(exports.memory.buffer);
        var at = 64;
        if (bytes.length > view.length - at) {
          bytes = bytes.subarray(0, view.length - at);
        }
        view.set(bytes, at);
        return exports.sigil(at, bytes.length) >>> 0;
      }
    };
  }

  function fetchConfig() {
    return fetch('/client/config', { cache: 'no-store' }).then(function (r) {
      if (!r.ok) {
        throw new Error('config answered ' + r.status);
      }
      return r.json();
    });
  }

  function randomFrom(seed) {
    var state = seed || 0x9e3779b9;
    return function () {
      state ^= state << 13;
      state ^= state >>> 17;
      state ^= state << 5;
      return (state >>> 0) / 4294967296;
    };
  }

  function drawScene(canvas, seed, dawn) {
    var ctx = canvas.getContext('2d');
    var w = canvas.width;
    var h = canvas.height;
    var sky = ctx.createLinearGradient(0, 0, 0, h);
    if (dawn) {
      sky.addColorStop(0, '#1d2440');
      sky.addColorStop(0.6, '#6b4a3a');
      sky.addColorStop(1, '#d4a640');
    } else {
      sky.addColorStop(0, '#070a12');
      sky.addColorStop(1, '#1a2036');
    }
    ctx.fillStyle = sky;
    ctx.fillRect(0, 0, w, h);

    var rnd = randomFrom(seed);
    var stars = window.__TAVRINE_LOW_SPEC__ ? 40 : 120;
    for (var i = 0; i < stars; i++) {
      var x = rnd() * w;
      var y = rnd() * h * 0.6;
      var r = rnd() < 0.1 ? 1.6 : 0.8;
      ctx.fillStyle = dawn ? 'rgba(255,240,210,' + (0.2 + rnd() * 0.3) + ')'
        : 'rgba(230,232,255,' + (0.4 + rnd() * 0.6) + ')';
      ctx.beginPath();
      ctx.arc(x, y, r, 0, Math.PI * 2);
      ctx.fill();
    }

    ctx.fillStyle = '#d4a640';
    ctx.beginPath();
    ctx.arc(w * 0.8, h * (dawn ? 0.5 : 0.24), 18, 0, Math.PI * 2);
    ctx.fill();

    ctx.fillStyle = '#141927';
    ctx.beginPath();
    ctx.moveTo(0, h);
    var ridge = h * 0.62;
    for (var sx = 0; sx <= w; sx += 32) {
      ctx.lineTo(sx, ridge - rnd() * h * 0.22);
    }
    ctx.lineTo(w, h);
    ctx.fill();

    var wallTop = h * 0.74;
    ctx.fillStyle = '#0b0e17';
    ctx.fillRect(0, wallTop, w, h - wallTop);
    for (var bx = 0; bx < w; bx += 24) {
      ctx.fillRect(bx, wallTop - 8, 14, 8);
    }
    var gateW = 44;
    var gateX = w / 2 - gateW / 2;
    ctx.fillRect(gateX - 26, wallTop - 40, gateW + 52, 40);
    ctx.fillStyle = dawn ? '#d4a640' : '#2a2418';
    ctx.fillRect(gateX, h - 50, gateW, 50);
  }

  function showHostFacts() {
    shell.setFact('desktop', window.__TAVRINE_DESKTOP__ ? 'desktop launcher' : 'web browser');
    shell.setFact('lowspec', window.__TAVRINE_LOW_SPEC__ ? 'on' : 'off');
    if (window.__TAVRINE_APK__) {
      shell.dockLoadingOverlay();
    }
  }

  function start() {
    var canvas = document.getElementById('tavrine-canvas');
    var button = document.getElementById('enter-button');
    var started = Date.now();
    var realm = 'Varnholt';
    var inWorld = false;

    // The wall shows from the start; the realm's own sky follows once the core runs.
    drawScene(canvas, 0x2545f491, false);
    showHostFacts();
    var gpu = window.TavrineGpu.probe();
    shell.setFact('gpu', gpu.api === 'none' ? 'no WebGL (2D only)' : gpu.api.toUpperCase());
    window.TavrineGpu.watch(canvas);
    shell.setProgress(0.15);
    shell.setStatus('Starting the client core...');

    instantiateCore().then(function (result) {
      window.wasmBindings = makeBindings(result.instance);
      window.dispatchEvent(new CustomEvent('TrunkApplicationStarted', { detail: { wasm: result.instance } }));
      shell.setProgress(0.5);
      shell.setStatus('Asking the launcher for the realm...');
      return fetchConfig().then(function (config) {
        if (config && typeof config.realm === 'string' && config.realm) {
          realm = config.realm;
        }
        shell.setFact('realm', realm + (config && config.version ? ' (' + config.version + ')' : ''));
      }, function (err) {
        shell.setFact('realm', realm + ' (no host configuration: ' + err.message + ')');
      });
    }).then(function () {
      shell.setProgress(1);
      return delay(Math.max(0, MIN_LOADING_MS - (Date.now() - started)));
    }).then(function () {
      var seed = window.wasmBindings.sigil(realm);
      drawScene(canvas, seed, false);
      document.getElementById('asset-summary').textContent =
        'Demo client - ' + window.TavrineAssets.describe();
      button.addEventListener('click', function () {
        inWorld = !inWorld;
        drawScene(canvas, seed, inWorld);
        shell.setPhase(inWorld ? 'world' : 'login');
        shell.setStatus(inWorld ? 'The gate of ' + realm + ' stands open. Welcome, watcher.'
          : 'The watch of ' + realm + ' awaits you.');
        button.textContent = inWorld ? 'Leave' : 'Enter';
      });
      shell.setPhase('login');
      shell.setStatus('The watch of ' + realm + ' awaits you.');
      button.disabled = false;
    }).catch(function (err) {
      shell.setPhase('error');
      shell.setStatus('The client could not start: ' + (err && err.message ? err.message : String(err)));
      console.error('varnholt client start failed', err);
    });
  }

  start();
})();
