// Says why a page of the site did not start when its own scripts cannot: a
// script that did not load (a server's fault, a file missing) or that failed
// as it ran, before the page had loaded; and, at any time, a file the
// service worker found damaged in the copy kept offline and could not
// repair, which explains any other failure.  The text goes to the element
// the script tag's data-message selects and to window.zonatrakError.
//   <script src="start-guard.js" data-message="#prompt p" defer></script>
// before the page's module.
(() => {
  const messageBox = document.currentScript.dataset.message;
  let loaded = false;
  const show = (text) => {
    window.zonatrakError = text;
    const box = document.querySelector(messageBox);
    if (!box) return;
    box.textContent = text;
    box.closest('[hidden]')?.removeAttribute('hidden');
  };
  const failed = (reason) => {
    if (!loaded && window.zonatrakError === undefined) show(`The page could not start: ${reason}. Reload the page to try again.`);
  };
  addEventListener('error', (event) => {
    if (event.target instanceof HTMLScriptElement) {
      failed(`its script ${event.target.getAttribute('src')}, or one it needs, did not load`);
    } else if (event instanceof ErrorEvent) {
      failed(`${event.message} (${event.filename.split('/').pop()}, line ${event.lineno})`);
    }
  }, true);
  addEventListener('load', () => { loaded = true; });
  navigator.serviceWorker?.addEventListener('message', ({ data }) => { if (data?.damagedCopy) show(data.damagedCopy); });
  navigator.serviceWorker?.startMessages();
})();
