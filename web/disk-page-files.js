// Where a made disk's page finds the program's module, its audio worklet and
// the disk's items: inlined in the page itself, in script elements that hold
// text (the module and the items in base64), so that the page plays from a
// file as from any host, without the network.  Stands in for page-files.js.
const inlined = (id) => document.getElementById(id).textContent;
const bytesOf = (id) => Uint8Array.from(atob(inlined(id)), (c) => c.charCodeAt(0));

export const programModule = () => WebAssembly.compile(bytesOf('disk-module'));
export const workletAddress = URL.createObjectURL(new Blob([inlined('disk-worklet')], { type: 'text/javascript' }));
export const diskItems = inlined('disk-items') ? bytesOf('disk-items') : null;
export const keptOffline = false;
