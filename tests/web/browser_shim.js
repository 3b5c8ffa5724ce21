// The browser objects the web backends use, for running their checks under node: window.localStorage
// (a map; set cellkeepRefuse to make it throw as a full or blocked storage does) and
// navigator.vibrate (records each call in cellkeepVibrations; delete it to model a device without).
(function () {
  var entries = new Map();
  var storage = {
    cellkeepRefuse: false,
    getItem: function (k) { if (this.cellkeepRefuse) throw new Error('refused'); return entries.has(k) ? entries.get(k) : null; },
    setItem: function (k, v) { if (this.cellkeepRefuse) throw new Error('refused'); entries.set(k, String(v)); },
    removeItem: function (k) { entries.delete(k); },
  };
  globalThis.window = { localStorage: storage, location: { search: '' } };
  var calls = [];
  Object.defineProperty(globalThis, 'navigator', { value: { vibrate: function (p) { calls.push(Array.isArray(p) ? p.slice() : [p]); return true; } }, configurable: true, writable: true });
  globalThis.cellkeepVibrations = calls;
})();
