// The site kept in the browser, so that a second visit starts without the
// network.  One cache per version of the site, filled whole or not at all:
// every file is checked against the hash the build listed, so a server
// caught between two versions can never leave a mix.  A new version waits
// until the page is next opened with no other window of it left, and then
// takes over at once, whole.  A kept file is checked again each time it is
// served: one that no longer matches (a damaged disk, a browser's fault) is
// fetched again and kept in its place, and where it cannot be (offline) the
// page says why and what to do.
/* global SITE */

const CACHE_PREFIX = 'zonatrak-';
const CACHE = `${CACHE_PREFIX}${SITE.version}`;
// Every kept file's hash by its address.
const HASHES = new Map(SITE.files.map(([name, hash]) => [new URL(name, self.location).href, hash]));
// The runtimes of made disks and their maker: large, and wanted only by the
// tracker's "Make a disk", so they are kept once first fetched rather than
// at install, which a first visit would wait for.
const ON_DEMAND = new URL('runtimes/', self.location).href;
const onDemand = (url) => url.startsWith(ON_DEMAND);

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (byte) => byte.toString(16).padStart(2, '0')).join('');
}

async function matches(response, hash) {
  return hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer())) === hash;
}

function nameOf(url) {
  return url.slice(new URL('./', self.location).href.length);
}

// The file at url from the server, bypassing the browser's HTTP cache, if it
// is this version's.  Rejects with a TypeError when the network cannot be
// reached.
async function fetchOfThisVersion(url) {
  const response = await fetch(new Request(url, { cache: 'reload' }));
  if (!response.ok) throw new Error(`${nameOf(url)}: ${response.status} ${response.statusText}`);
  if (!(await matches(response, HASHES.get(url)))) throw new Error(`${nameOf(url)}: not of version ${SITE.version}`);
  return response;
}

// An on-demand file a version before kept, if this version has the same:
// a new version of the site need not fetch it again.
async function keepFromBefore(cache, url) {
  const kept = await caches.match(url);
  if (kept && (await matches(kept, HASHES.get(url)))) await cache.put(url, kept);
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    await caches.delete(CACHE); // the remains of an install that failed
    const cache = await caches.open(CACHE);
    try {
      await Promise.all([...HASHES.keys()].map(async (url) => {
        if (onDemand(url)) await keepFromBefore(cache, url);
        else await cache.put(url, await fetchOfThisVersion(url));
      }));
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

// A kept file that neither the cache nor the server has as this version
// has it; its message says so, and what to do, to the user.
class DamagedCopy extends Error {
  constructor(url, cause) {
    const offline = cause instanceof TypeError; // the network cannot be reached
    super(offline
      ? `The copy of this site kept in the browser for use offline is damaged (${nameOf(url)}), and the network ` +
        'cannot be reached to repair it. Reload the page once you are online.'
      : `The copy of this site kept in the browser for use offline is damaged, and the server could not repair it ` +
        `(${cause.message}). Reload the page to try again.`);
    this.offline = offline;
  }
}

// The kept file at url, checked against its hash.  One that is missing or
// does not match is fetched again and kept in its place; when that fails
// too, rejects with a DamagedCopy (and, unless offline, looks for a new
// version of the site, which the next opening of the page would take).  An
// on-demand file not fetched yet is no damage: its fetch fails as it would.
async function intact(url) {
  const cache = await caches.open(CACHE);
  const kept = await cache.match(url);
  if (kept && (await matches(kept, HASHES.get(url)))) return kept;
  let fresh;
  try {
    fresh = await fetchOfThisVersion(url);
  } catch (error) {
    if (!kept && onDemand(url)) throw error;
    const damaged = new DamagedCopy(url, error);
    if (!damaged.offline) self.registration.update().catch(() => {});
    throw damaged;
  }
  await cache.put(url, fresh.clone());
  return fresh;
}

function escapeHtml(text) {
  return text.replace(/[&<>"]/g, (c) => `&#${c.charCodeAt(0)};`);
}

// The page that opens instead of one of the site's when the page itself is
// damaged beyond repair: what is wrong and what to do, also in
// window.zonatrakError; it reloads by itself once the browser is online.
function damagedPage(damaged) {
  const html = `<!DOCTYPE html><html lang="en"><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1"><link rel="icon" href="icon-192.png">
<title>Zonatrak: damaged copy</title>
<style>body { margin: 2em; background: #000; color: #ccc; font: 16px/1.4 monospace; } button { font: inherit; }</style>
<p role="alert">${escapeHtml(damaged.message)}</p><button onclick="location.reload()">Reload</button>
<script>
window.zonatrakError = ${JSON.stringify(damaged.message).replace(/</g, '\\u003c')};
addEventListener('online', () => location.reload());
</script></html>`;
  return new Response(html, { status: 503, headers: { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' } });
}

// A file the page asked for that is damaged beyond repair: the page hears
// why (start-guard.js shows it), and the request fails.
async function damagedFile(damaged, clientId) {
  const client = clientId ? await self.clients.get(clientId) : null;
  client?.postMessage({ damagedCopy: damaged.message });
  return new Response(damaged.message, { status: 503, statusText: 'Damaged in the copy kept offline' });
}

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

// The kept file's address for a request: the query (the automation
// addresses) picks no other file.
function keptAddress(request) {
  const url = new URL(request.url);
  url.search = '';
  url.hash = '';
  if (url.pathname.endsWith('/')) url.pathname += 'index.html';
  return url.href;
}

// A kept file, checked.  Should the browser's storage itself fail, the
// network answers.
self.addEventListener('fetch', (event) => {
  const { request } = event;
  const url = keptAddress(request);
  // A runtime this version of the site has not: no need of the network to say so.
  if (request.method === 'GET' && onDemand(url) && !HASHES.has(url)) {
    event.respondWith(new Response('Not on this site', { status: 404, statusText: 'Not Found' }));
    return;
  }
  if (request.method !== 'GET' || !HASHES.has(url)) return;
  event.respondWith((async () => {
    const handedOver = request.mode === 'navigate' ? await handOver() : null;
    if (handedOver) return handedOver;
    try {
      return await intact(url);
    } catch (error) {
      if (!(error instanceof DamagedCopy)) throw error;
      return request.mode === 'navigate' ? damagedPage(error) : damagedFile(error, event.clientId);
    }
  })().catch(() => fetch(request)));
});
