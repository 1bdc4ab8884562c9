// Where a made disk's page finds the program's module, its audio worklet and
// the disk's items: inlined in the page itself, in script elements that hold
// text (the module deflated, then in base64 as the items are), so that the
// page plays from a file as from any host, without the network.  Stands in
// for page-files.js.
const inlined = (id) => document.getElementById(id).textContent;
const bytesOf = (id) => Uint8Array.from(atob(inlined(id)), (c) => c.charCodeAt(0));

export async function programModule() {
  const inflated = new Blob([bytesOf('disk-module')]).stream().pipeThrough(new DecompressionStream('deflate'));
  return WebAssembly.compile(await new Response(inflated).arrayBuffer());
}
// A data address: a page opened from a file has no origin of its own, and a
// worklet refuses to load from one of its object addresses.
export const workletAddress = `data:text/javascript;charset=utf-8,${encodeURIComponent(inlined('disk-worklet'))}`;
export const diskItems = inlined('disk-items') ? bytesOf('disk-items') : null;
export const keptOffline = false;
