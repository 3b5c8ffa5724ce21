// The browser objects the web backends use, for running their checks under node: window.localStorage
// (a map; set cellkeepRefuse to make it throw as a full or blocked storage does) and
// navigator.vibrate (records each call in cellkeepVibrations; delete it to model a device without) and
// navigator.storage.persist (counts the requests in cellkeepPersistRequests; grants them).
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
  globalThis.cellkeepPersistRequests = 0;
  var storageManager = { persist: function () { globalThis.cellkeepPersistRequests += 1; return Promise.resolve(true); } };
  Object.defineProperty(globalThis, 'navigator', { value: { vibrate: function (p) { calls.push(Array.isArray(p) ? p.slice() : [p]); return true; }, storage: storageManager }, configurable: true, writable: true });
  globalThis.cellkeepVibrations = calls;
})();
