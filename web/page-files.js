// Where the page finds the program's module, its audio worklet and a made
// disk's items: the site's own files, and no items.  A made disk's page is
// built with disk-page-files.js in this module's place, which finds them
// all inlined in the page.
// The module compiles while it downloads, begun by the page's head.
export const programModule = () => window.zonatrakModule ?? WebAssembly.compileStreaming(fetch('zonatrak.wasm'));
export const workletAddress = 'audio-worklet.js';
export const diskItems = null;
export const keptOffline = true;
