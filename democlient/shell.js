// Page shell of the Varnholt client: phase and status of the start screen, and quiet
// handling of optional art that is not part of this build.
(function () {
  'use strict';

  function byId(id) {
    return document.getElementById(id);
  }

  // Optional images are hidden when they fail to load instead of showing a broken frame.
  // Capture phase, because load errors do not bubble up to the document.
  document.addEventListener('error', function (e) {
    var t = e.target;
    if (t && t.tagName === 'IMG' && t.hasAttribute('data-optional-asset')) {
      t.classList.add('asset-missing');
    }
  }, true);

  window.TavrineShell = {
    // Moves the start screen to a phase: "loading", "login", "world" or "error".
    setPhase: function (phase) {
      byId('tavrine-shell').setAttribute('data-phase', phase);
    },
    phase: function () {
      return byId('tavrine-shell').getAttribute('data-phase');
    },
    // Replaces the one-line status under the banner.
    setStatus: function (text) {
      byId('login-status').textContent = text;
    },
    // Fills the loading bar; fraction from 0 to 1.
    setProgress: function (fraction) {
      var fill = byId('loading-fill');
      if (fill) {
        fill.style.width = Math.round(Math.max(0, Math.min(1, fraction)) * 100) + '%';
      }
    },
    setFact: function (name, text) {
      var dd = byId('fact-' + name);
      if (dd) {
        dd.textContent = text;
      }
    },
    // Mobile builds dock the loading panel to the bottom of the screen.
    dockLoadingOverlay: function () {
      var overlay = byId('loading-overlay');
      if (overlay) {
        overlay.classList.add('loading-overlay-dock');
      }
    }
  };
})();
