// The page's service worker: every file of one build in one cache named for the build's content, so
// after one visit the game starts with no network, and a new build replaces the whole cache at once.
// web/service_worker.py fills in BUILD and FILES (names relative to this script's folder) for a build.
'use strict';
const BUILD = '@BUILD@';
const FILES = @FILES@;
// The caches of one origin are shared by all its folders: each cache's name ends with its folder, so
// that the builds of two folders never delete each other's.
const FOLDER = new URL(self.registration.scope).pathname;
const CACHE = `${BUILD} ${FOLDER}`;
const isOurs = (name) => name.startsWith('cellkeep-') && name.endsWith(` ${FOLDER}`);

self.addEventListener('install', (event) => {
    event.waitUntil((async () => {
        const cache = await caches.open(CACHE);
        // Revalidated with the server: a file the HTTP cache kept from an older build would make a mix.
        await cache.addAll(FILES.map((name) => new Request(name, { cache: 'no-cache' })));
        await self.skipWaiting();
    })());
});

// The new build's cache is whole before this runs; every other build's cache of this folder goes.
self.addEventListener('activate', (event) => {
    event.waitUntil((async () => {
        for (const name of await caches.keys()) {
            if (isOurs(name) && name !== CACHE) {
                await caches.delete(name);
            }
        }
        await self.clients.claim();
    })());
});

// The build's files come from its cache only (the URL's query is not part of the name); anything else
// goes to the network as usual.
self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET') {
        return;
    }
    const url = new URL(request.url);
    const scope = new URL(self.registration.scope);
    if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) {
        return;
    }
    const name = decodeURIComponent(url.pathname.slice(scope.pathname.length)) || 'index.html';
    if (!FILES.includes(name)) {
        return;
    }
    event.respondWith((async () => {
        const cache = await caches.open(CACHE);
        return (await cache.match(name)) || fetch(request);
    })());
});
