// Graphics probe of the Varnholt client. Reports a "tavrine-gpu-fault" window event, with
// a detail object, when WebGL cannot be had or a context is lost, so that hosts can log it.
(function () {
  'use strict';

  function fault(reason, extra) {
    var detail = { reason: reason, lowSpec: !!window.__TAVRINE_LOW_SPEC__ };
    if (extra) {
      for (var k in extra) {
        detail[k] = extra[k];
      }
    }
    window.dispatchEvent(new CustomEvent('tavrine-gpu-fault', { detail: detail }));
  }

  window.TavrineGpu = {
    // Returns {api, renderer} of the best WebGL context, or {api: "none"} after raising a fault.
    probe: function () {
      var canvas = document.createElement('canvas');
      var apis = ['webgl2', 'webgl'];
      for (var i = 0; i < apis.length; i++) {
        var gl = null;
        try {
          gl = canvas.getContext(apis[i]);
        } catch (e) {
          gl = null;
        }
        if (gl) {
          var renderer = String(gl.getParameter(gl.RENDERER) || 'unknown');
          var lose = gl.getExtension('WEBGL_lose_context');
          if (lose) {
            lose.loseContext();
          }
          return { api: apis[i], renderer: renderer };
        }
      }
      fault('webgl-unavailable', { tried: apis.join(',') });
      return { api: 'none', renderer: '' };
    },
    // Raises a fault when the given canvas loses its WebGL context later on.
    watch: function (canvas) {
      canvas.addEventListener('webglcontextlost', function () {
        fault('context-lost', { canvas: canvas.id || '' });
      });
    },
    fault: fault
  };
})();
