// The documents panel (Shift+F4): every song kept in this browser, newest first,
// with its name, last change and size, each opened, renamed, duplicated or
// deleted from here; deleted ones wait in the bin, and records set aside as
// damaged can still be saved as they are.  Below the pattern, the notice
// that says when the browser keeps nothing, with the buttons that save the
// song as a file.  Main thread.
import { $ } from '../dom.js';

let handlers = null;
let status = '';
let lastDeleted = null; // { id, name } while its deletion can be taken back here

// handlers: list() → { entries, elsewhere, current, forGood, refused },
// name(entry), open(id), rename(id, name), duplicate(entry), remove(id),
// restore(id), keepForGood(), saveAsFile(entry) and closed() (the keys go
// back to the pattern).
export function buildDocuments(given) {
  handlers = given;
  $('documents').addEventListener('close', () => handlers.closed());
}

export function toggleDocuments() {
  const panel = $('documents');
  if (panel.open) {
    panel.close();
    return;
  }
  status = '';
  panel.showModal();
  drawDocuments();
}

export function showStoreNotice(text) {
  const notice = $('store-notice');
  notice.querySelector('span').textContent = text;
  notice.hidden = false;
  window.tracker.storeNotice = text;
}

export function hideStoreNotice() {
  $('store-notice').hidden = true;
  window.tracker.storeNotice = '';
}

function sizeText(bytes) {
  return bytes < 1024 ? `${bytes} bytes` : `${(bytes / 1024).toFixed(1)} KB`;
}

function timeText(time) {
  return new Date(time).toLocaleString(undefined, { dateStyle: 'medium', timeStyle: 'short' });
}

function element(tag, text = '', className = '') {
  const made = document.createElement(tag);
  if (text) made.textContent = text;
  if (className) made.className = className;
  return made;
}

function button(text, label, onClick) {
  const made = element('button', text);
  made.type = 'button';
  made.setAttribute('aria-label', label);
  made.addEventListener('click', onClick);
  return made;
}

// Runs a handler, says what it did (done) or why not (what: "open X"), and
// draws the list again.
async function act(doing, done, what) {
  try {
    status = (await doing()) ?? done;
  } catch (error) {
    status = `Could not ${what}: ${error.message}.`;
  }
  await drawDocuments();
}

function startRename(cell, entry) {
  const input = element('input');
  input.type = 'text';
  input.value = handlers.name(entry);
  input.setAttribute('aria-label', `New name of ${handlers.name(entry)}`);
  let finished = false;
  const finish = (keep) => {
    if (finished) return;
    finished = true;
    const name = input.value.trim();
    if (keep && name && name !== handlers.name(entry)) {
      act(() => handlers.rename(entry.id, name), `Renamed to “${name}”.`, `rename “${handlers.name(entry)}”`);
    } else {
      drawDocuments();
    }
  };
  input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' || event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation(); // Escape ends the renaming, not the panel
      finish(event.key === 'Enter');
    }
  });
  input.addEventListener('blur', () => finish(true));
  cell.replaceChildren(input);
  input.focus();
  input.select();
}

function documentRow(entry, list) {
  const name = handlers.name(entry);
  const row = element('tr');
  const nameCell = element('td', name, 'name');
  if (entry.id === list.current) {
    row.className = 'current';
    nameCell.append(element('small', ' open here'));
  } else if (list.elsewhere.has(entry.id)) {
    nameCell.append(element('small', ' open in another tab'));
  }
  if (entry.damaged) {
    row.className = 'damaged';
    nameCell.append(element('small', ` damaged: ${entry.damaged}`));
  }
  const actions = element('td', '', 'actions');
  if (entry.damaged) {
    actions.append(button('Save file', `Save the damaged record of ${name} as a file`, () => act(
      () => handlers.saveAsFile(entry), `Saved the song of “${name}” as it was kept.`, `save “${name}”`)));
  } else {
    actions.append(
      button('Open', `Open ${name}`, () => act(async () => {
        await handlers.open(entry.id);
        $('documents').close();
      }, `Opened “${name}”.`, `open “${name}”`)),
      button('Rename', `Rename ${name}`, () => startRename(nameCell, entry)),
      button('Duplicate', `Duplicate ${name}`, () => act(async () => {
        const copy = await handlers.duplicate(entry);
        return `Duplicated as “${handlers.name(copy)}”.`;
      }, 'Duplicated.', `duplicate “${name}”`)),
    );
  }
  actions.append(button('Delete', `Delete ${name}`, () => act(async () => {
    await handlers.remove(entry.id);
    lastDeleted = { id: entry.id, name };
  }, `Deleted “${name}”: it waits in the bin below for 30 days.`, `delete “${name}”`)));
  row.append(nameCell, element('td', timeText(entry.time)), element('td', sizeText(entry.size ?? 0)), actions);
  return row;
}

function binRow(entry) {
  const name = handlers.name(entry);
  const row = element('tr');
  row.append(element('td', name, 'name'), element('td', `deleted ${timeText(entry.deleted)}`), element('td', sizeText(entry.size ?? 0)));
  const actions = element('td', '', 'actions');
  actions.append(button('Restore', `Restore ${name}`, () => act(() => handlers.restore(entry.id), `Restored “${name}”.`,
    `restore “${name}”`)));
  row.append(actions);
  return row;
}

function table(rows, caption) {
  const made = element('table', '', 'documents');
  made.append(element('caption', caption));
  const head = element('tr');
  for (const title of ['Name', 'Last change', 'Size', 'Actions']) head.append(element('th', title));
  made.append(element('thead'), element('tbody'));
  made.tHead.append(head);
  made.tBodies[0].append(...rows);
  return made;
}

export async function drawDocuments() {
  const panel = $('documents');
  const list = await handlers.list();
  const kept = list.entries.filter((entry) => !entry.deleted);
  const bin = list.entries.filter((entry) => entry.deleted);
  const parts = [element('h2', 'Documents')];
  if (list.refused) {
    parts.push(element('p', 'The browser keeps nothing for this page: save your songs as files.'));
  } else {
    const note = element('p', 'Every song worked on in this browser, newest first. New, Open, a dropped file, one of the ' +
      'disk\'s songs and a shared link each begin a new document; each change is kept as it is made, with its undo history.', 'note');
    if (!list.forGood) {
      note.append(' The browser may clear them when it runs short of space: ', button('Ask to keep them for good',
        'Ask the browser to keep the documents for good', () => act(() => handlers.keepForGood(),
          'The browser keeps the documents for good.', 'keep the documents for good')), ' or save files.');
    }
    parts.push(note);
  }
  const line = element('p', status, 'status');
  line.setAttribute('role', 'status');
  if (lastDeleted && bin.some((entry) => entry.id === lastDeleted.id)) {
    const { id, name } = lastDeleted;
    line.append(' ', button('Undo', `Undo the deletion of ${name}`, () => act(async () => {
      await handlers.restore(id);
      lastDeleted = null;
    }, `Restored “${name}”.`, `restore “${name}”`)));
  }
  parts.push(line, table(kept.map((entry) => documentRow(entry, list)), `${kept.length} document(s)`));
  if (bin.length) parts.push(table(bin.map(binRow), 'The bin: deleted documents, kept 30 days'));
  const close = element('form');
  close.method = 'dialog';
  close.append(element('button', 'Close'));
  parts.push(close);
  panel.replaceChildren(...parts);
  if (panel.open && !panel.contains(document.activeElement)) panel.querySelector('tbody button')?.focus();
  window.tracker.documents = { status, names: kept.map((entry) => handlers.name(entry)) };
}
