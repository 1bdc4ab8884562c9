// The site kept in the browser, so that a second visit starts without the
// network.  One cache per version of the site, filled whole or not at all:
// every file is checked against the hash the build listed, so a server
// caught between two versions can never leave a mix.  A new version waits
// until the page is next opened with no other window of it left, and then
// takes over at once, whole.
/* global SITE */

const CACHE_PREFIX = 'zonatrak-';
const CACHE = `${CACHE_PREFIX}${SITE.version}`;

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (byte) => byte.toString(16).padStart(2, '0')).join('');
}

async function keepFile([name, hash], cache) {
  const response = await fetch(new Request(name, { cache: 'reload' }));
  if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
  const body = await response.clone().arrayBuffer();
  if (hex(await crypto.subtle.digest('SHA-256', body)) !== hash) throw new Error(`${name}: not of version ${SITE.version}`);
  await cache.put(name, response);
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    await caches.delete(CACHE); // the remains of an install that failed
    const cache = await caches.open(CACHE);
    try {
      await Promise.all(SITE.files.map((file) => keepFile(file, cache)));
    } catch (error) {
      await caches.delete(CACHE);
      throw error; // the version before stays
    }
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(CACHE_PREFIX) && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('message', (event) => {
  if (event.data === 'take over') self.skipWaiting();
});

// The new version, when one waits and no other window uses this one: the
// page opening gets a stand-in that opens it again once the new version
// has taken it over (its activation waits for this worker to be idle, so
// the stand-in waits for it rather than asking this worker again).
const HAND_OVER_PAGE = `<!DOCTYPE html><meta charset="utf-8"><script>
navigator.serviceWorker.addEventListener('controllerchange', () => location.reload());
setTimeout(() => location.reload(), 2000);
</script>`;

async function handOver() {
  const waiting = self.registration.waiting;
  if (!waiting || (await self.clients.matchAll({ type: 'window' })).length > 1) return null;
  waiting.postMessage('take over');
  return new Response(HAND_OVER_PAGE, { headers: { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' } });
}

// The kept file for a request; the query (the automation addresses) picks
// no other file.
async function kept(request) {
  const url = new URL(request.url);
  if (url.pathname.endsWith('/')) url.pathname += 'index.html';
  const cache = await caches.open(CACHE);
  return cache.match(url.href, { ignoreSearch: true });
}

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    if (request.mode === 'navigate') {
      const handedOver = await handOver();
      if (handedOver) return handedOver;
    }
    return (await kept(request)) ?? fetch(request);
  })());
});
