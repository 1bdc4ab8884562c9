// The pattern keeps the keyboard.  A control used with the pointer (a
// button, a check box, a list, the screen piano, the order list) gives the
// keys back to the pattern at once, except within a panel or the
// instrument editor, which take the keys themselves; a field being typed in
// keeps them until Enter (done) or Escape (its value as it was) gives them
// back.  A control
// reached with the keyboard (Tab) keeps what it takes (Space and Enter
// press a button), so that the keyboard reaches everything.  Main thread.
import { $ } from './dom.js';

const pattern = $('pattern');
// Whether the pointer, not the keyboard, was used last.
let pointerUsed = false;
// What a field held when it took the focus, for Escape.
const valueAtFocus = new WeakMap();

// A part of the page that takes the keys itself when clicked (the
// instrument editor, whose piano plays its instrument) keeps them.
const KEEPS_KEYS = 'dialog, [data-keeps-keys]';

// Fields that take typing: text and number inputs, text areas.
export function takesTyping(element) {
  if (element instanceof HTMLTextAreaElement) return true;
  return element instanceof HTMLInputElement
    && !['checkbox', 'radio', 'button', 'submit', 'reset', 'range', 'color', 'file'].includes(element.type);
}

function isDropDown(element) {
  return element instanceof HTMLSelectElement && !element.multiple && element.size <= 1;
}

export function focusPattern() {
  pattern.focus({ preventScroll: true });
}

// After a click (or a choice from a list) with the pointer.
function handBack(event) {
  if (!pointerUsed) return;
  const active = document.activeElement;
  if (!active || active === pattern || takesTyping(active) || active.closest(KEEPS_KEYS)) return;
  // A drop-down list just clicked is open: it hands back once chosen from.
  if (event.type === 'click' && isDropDown(active)) return;
  focusPattern();
}

// Where a key pressed now goes: 'pattern'; 'field' (a field or list, which
// takes its own keys); or 'control' (a button or check box reached with
// Tab: Space, Enter and Tab are its own, the rest the pattern's).  A control
// the pointer left the focus on (a list clicked, closed again unchosen)
// hands it to the pattern first.
export function keyTarget() {
  const afterPointer = pointerUsed;
  pointerUsed = false;
  let active = document.activeElement ?? document.body;
  if (afterPointer && active !== pattern && !takesTyping(active) && !active.closest(KEEPS_KEYS)) {
    focusPattern();
    active = pattern;
  }
  if (active === pattern || active === document.body) return 'pattern';
  if (takesTyping(active) || active instanceof HTMLSelectElement) return 'field';
  return 'control';
}

// Enter and Escape in a field, a list or a control give the keys back to
// the pattern (a field's change is made as it loses the focus); Escape
// first puts a field's value back as it was.  Returns whether it did.
export function handBackByKey(event, where) {
  if (event.key !== 'Escape' && !(event.key === 'Enter' && where === 'field')) return false;
  const active = document.activeElement;
  if (event.key === 'Escape' && valueAtFocus.has(active)) active.value = valueAtFocus.get(active);
  event.preventDefault();
  focusPattern();
  return true;
}

export function listenToFocus() {
  document.addEventListener('pointerdown', () => { pointerUsed = true; }, { capture: true });
  document.addEventListener('click', handBack);
  document.addEventListener('change', handBack);
  document.addEventListener('focusin', (event) => {
    if (takesTyping(event.target)) valueAtFocus.set(event.target, event.target.value);
  });
}
