// Counts the client's resource loads and failures for the footer of the start screen.
(function () {
  'use strict';

  var failed = [];

  window.addEventListener('error', function (e) {
    var t = e.target;
    if (t && t !== window && t.nodeType === 1 && (t.src || t.href)) {
      failed.push({ tag: t.tagName, url: t.src || t.href, optional: t.hasAttribute('data-optional-asset') });
    }
  }, true);

  window.TavrineAssets = {
    // Returns {loaded, failed, optionalMissing, bytes} over everything fetched so far.
    summary: function () {
      var entries = (window.performance && performance.getEntriesByType)
        ? performance.getEntriesByType('resource') : [];
      var bytes = 0;
      for (var i = 0; i < entries.length; i++) {
        bytes += entries[i].encodedBodySize || 0;
      }
      var optionalMissing = failed.filter(function (f) { return f.optional; }).length;
      return {
        loaded: Math.max(0, entries.length - failed.length),
        failed: failed.length - optionalMissing,
        optionalMissing: optionalMissing,
        bytes: bytes
      };
    },
    // One line for people: "6 files, 12.3 KB; 1 optional asset not in this build".
    describe: function () {
      var s = this.summary();
      var text = s.loaded + ' files, ' + (s.bytes / 1024).toFixed(1) + ' KB';
      if (s.failed) {
        text += '; ' + s.failed + ' failed';
      }
      if (s.optionalMissing) {
        text += '; ' + s.optionalMissing + ' optional asset' + (s.optionalMissing > 1 ? 's' : '') +
          ' not in this build';
      }
      return text;
    }
  };
})();
