// Songs shared by link: the song's bytes compressed in the address's
// fragment, nothing uploaded.  A link is read only up to the largest song:
// its text is bounded before it is decoded, and it is unpacked piece by
// piece, stopping as soon as the song would grow past the bound, so a link
// padded with zeros is refused at once instead of filling the memory.

const LINK_PREFIX = 'song=';

async function streamThrough(bytes, transform) {
  const stream = new Blob([bytes]).stream().pipeThrough(transform);
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

function base64url(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text).replaceAll('+', '-').replaceAll('/', '_').replace(/=+$/, '');
}

function fromBase64url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text)) throw new Error('it holds characters a link of ours never has');
  const binary = atob(text.replaceAll('-', '+').replaceAll('_', '/') + '='.repeat((4 - (text.length % 4)) % 4));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

// The most characters a link's song may take: the largest song stored
// without compression (deflate's stored blocks add 5 bytes in 65,535) in
// base64.
function longestLink(largestSong) {
  return Math.ceil(((largestSong + 5 * Math.ceil(largestSong / 65535) + 16) * 4) / 3);
}

// Compressed bytes go into the unpacking a small piece at a time: zeros
// unpack a thousandfold, so a piece yields at most half a megabyte before
// the bound is looked at again.
const PIECE = 512;

// The bytes the compressed ones unpack to, or an error once they pass limit.
async function unpack(compressed, limit) {
  const stream = new DecompressionStream('deflate-raw');
  const writer = stream.writable.getWriter();
  const reader = stream.readable.getReader();
  const writing = (async () => {
    for (let at = 0; at < compressed.length; at += PIECE) await writer.write(compressed.subarray(at, at + PIECE));
    await writer.close();
  })();
  writing.catch(() => {}); // a failure shows in the reading too
  const pieces = [];
  let length = 0;
  for (;;) {
    let piece;
    try {
      piece = await reader.read();
    } catch {
      throw new Error('The link is damaged: its song does not unpack (was it cut short?).');
    }
    if (piece.done) break;
    length += piece.value.length;
    if (length > limit) {
      reader.cancel().catch(() => {});
      writer.abort().catch(() => {});
      throw new Error(`The link's song unpacks to more than the ${limit} bytes of the largest song: it is no song of ours.`);
    }
    pieces.push(piece.value);
  }
  const bytes = new Uint8Array(length);
  let at = 0;
  for (const piece of pieces) {
    bytes.set(piece, at);
    at += piece.length;
  }
  return bytes;
}

// The fragment that carries the song's bytes: "song=..." (without the '#').
export async function linkFragment(bytes) {
  return LINK_PREFIX + base64url(await streamThrough(bytes, new CompressionStream('deflate-raw')));
}

// The song's bytes from a fragment, or null when the fragment carries no
// song; throws with a reason when it carries a song that does not decode or
// would be larger than largestSong bytes.
export async function songOfFragment(fragment, largestSong) {
  const text = fragment.replace(/^#/, '');
  if (!text.startsWith(LINK_PREFIX)) return null;
  const packed = text.slice(LINK_PREFIX.length);
  if (packed.length > longestLink(largestSong)) {
    throw new Error(`The link is longer than any song's link (${packed.length} characters): it is no song of ours.`);
  }
  let compressed;
  try {
    compressed = fromBase64url(packed);
  } catch (error) {
    throw new Error(`The link is damaged: ${error.message}.`);
  }
  return unpack(compressed, largestSong);
}
