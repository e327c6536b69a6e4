// The service worker of the page: this build's files, kept in one cache named after the build
// (a hash of their content), answered from that cache first so that the game starts without a
// network after one visit. A new build installs into a cache of its own, complete before it
// takes over, and the old cache is dropped whole: a page never gets files of two builds.
'use strict';
var BUILD = '@BUILD@';
var FILES = @FILES@;
var CACHE = 'zultanks-' + BUILD;

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    // Fresh from the server, never from the browser's own HTTP cache (which may hold the old build).
    return cache.addAll(FILES.map(function (f) { return new Request(f, { cache: 'reload' }); }));
  }).then(function () {
    // The first install has no page to disturb; an update waits for the page to ask (at its next
    // start, before it loads anything of the game).
    if (!self.registration.active) return self.skipWaiting();
  }));
});

self.addEventListener('message', function (event) {
  if (event.data === 'take-over') self.skipWaiting();
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.indexOf('zultanks-') === 0 && n !== CACHE; })
                            .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

// The scope's own address, so that "index.html?seed=1" and "./" find the cached page.
function cachedName(url) {
  var scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || url.pathname.indexOf(scope.pathname) !== 0) return null;
  var name = url.pathname.slice(scope.pathname.length) || 'index.html';
  return FILES.indexOf(name) >= 0 ? name : null;
}

self.addEventListener('fetch', function (event) {
  if (event.request.method !== 'GET') return;
  var name = cachedName(new URL(event.request.url));
  if (!name) return;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(name).then(function (hit) {
      return hit || fetch(event.request);
    });
  }));
});
