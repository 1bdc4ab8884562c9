// The site kept in the browser by its service worker, so that a page of it
// opens without the network: over http(s) only, since a page opened from a
// file has no worker.  newVersionReady is called once a new version of the
// site is kept; the next opening of a page takes it, whole.
export async function keepOffline(newVersionReady) {
  if (!('serviceWorker' in navigator) || !/^https?:$/.test(location.protocol)) return;
  const registration = await navigator.serviceWorker.register('service-worker.js');
  const noteWaiting = () => {
    if (registration.waiting && navigator.serviceWorker.controller) newVersionReady();
  };
  noteWaiting();
  registration.addEventListener('updatefound', () => {
    const worker = registration.installing;
    worker?.addEventListener('statechange', () => { if (worker.state === 'installed') noteWaiting(); });
  });
}
