// The page offline: every file the page fetches is kept in a cache as it comes from the
// network, and taken from there when the network cannot answer. The network comes first, so a
// new version of the page is seen as soon as it is published.
'use strict';

const kCache = 'susp-pagina';

self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (ev) => ev.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (ev) => {
  const tPedido = ev.request;
  if (tPedido.method !== 'GET' || new URL(tPedido.url).origin !== location.origin) return;
  ev.respondWith((async () => {
    const tCache = await caches.open(kCache);
    // The address without its query: a scripted or command run shares the page's files.
    const sChave = tPedido.url.replace(/[?#].*$/, '');
    try {
      const tResp = await fetch(tPedido);
      if (tResp.ok) await tCache.put(sChave, tResp.clone());
      return tResp;
    } catch (e) {
      const tGuardada = await tCache.match(sChave);
      if (tGuardada) return tGuardada;
      throw e;
    }
  })());
});
