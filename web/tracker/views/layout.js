// How the page is laid out: the pattern's font size (a setting kept with
// the page's settings) and, on a narrow window, the side panels as drawers
// over the pattern, one open at a time.  Main thread.
import { $ } from '../dom.js';
import { preference, setPreference } from '../preferences.js';

// Auto lets the font grow with the window (the stylesheet's rule).
const FONT_SIZES = ['auto', '12', '13', '14', '15', '16', '18', '20', '22', '24', '28', '32'];
// Where the stylesheet folds the side panels into drawers.
const NARROW = matchMedia('(max-width: 1279px)');

function useFontSize(size) {
  const root = document.documentElement.style;
  if (size === 'auto') root.removeProperty('--pattern-font');
  else root.setProperty('--pattern-font', `${size}px`);
}

// name: 'song', 'instrument', or '' for none.
function showPanel(name) {
  document.body.dataset.panel = name;
  for (const button of $('panel-toggles').querySelectorAll('button')) {
    button.setAttribute('aria-expanded', String(button.dataset.action === `${name}-panel`));
  }
}

export function buildLayout() {
  const select = $('pattern-font');
  for (const size of FONT_SIZES) select.add(new Option(size === 'auto' ? 'Auto' : `${size} px`, size));
  const kept = String(preference('patternFont', 'auto'));
  select.value = FONT_SIZES.includes(kept) ? kept : 'auto';
  useFontSize(select.value);
  select.addEventListener('change', () => {
    useFontSize(select.value);
    setPreference('patternFont', select.value);
  });
  // A drawer closes when the pattern is touched or clicked, and when the
  // window grows wide enough for the panels.
  $('pattern').addEventListener('pointerdown', () => { if (NARROW.matches) showPanel(''); });
  NARROW.addEventListener('change', () => showPanel(''));
  showPanel('');
}

// Opens the panel's drawer, or closes it when it is open.
export function togglePanel(name) {
  showPanel(document.body.dataset.panel === name ? '' : name);
}

// On a narrow window, the panel's drawer opened ('': closed), as a key that
// works in it (F4, the instrument editor) needs it in view.
export function showDrawer(name) {
  if (NARROW.matches) showPanel(name);
}
