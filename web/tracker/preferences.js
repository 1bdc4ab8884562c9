// The page's settings, kept in the browser's localStorage for every tab and
// visit: how the page looks, not the song.  A browser that keeps nothing
// (storage refused or private) keeps them for the page's life.  Main thread.

const KEY = 'zonatrak-tracker-settings';

let kept = {};
try {
  kept = JSON.parse(localStorage.getItem(KEY)) ?? {};
  if (typeof kept !== 'object' || Array.isArray(kept)) kept = {};
} catch {
  kept = {};
}

export function preference(name, fallback) {
  return kept[name] ?? fallback;
}

export function setPreference(name, value) {
  kept[name] = value;
  try {
    localStorage.setItem(KEY, JSON.stringify(kept));
  } catch {
    // Kept in the page alone.
  }
}
