// The tracker's page: one song being edited, drawn by the views and changed
// by the actions, heard in an audio worklet and kept in the browser.  This
// module starts it: the core's module and documents, the views built from
// the core's table of fields and wired to the actions, the song restored,
// and then the input.  Main thread.
//
// The modules, each with one reason to change: state.js (what is drawn),
// cursor.js (cursor and selection), edits.js (the pattern's edits),
// actions.js (what keys and buttons do), input.js (keys, mouse, MIDI),
// focus.js (where keys go: the pattern keeps them), touch.js (a finger on
// the pattern), sound.js, files.js (files and links), documents.js (the
// documents kept in the browser), wav-export.js (Export WAV, rendered by
// wav-worker.js), make-disk.js (Make a disk, made by disk-worker.js), update.js (what is drawn after a change), preferences.js
// (the page's settings), views/ (one per part of the page, layout.js the
// panels and the font); core.js (the core's interface), keys.js (the key
// map), store.js, links.js, midi.js, drawings.js and worklet.js (the
// sound's processor).
import { editField, goTo, goToPlace, run, actions } from './actions.js';
import { createTrackerDocument, loadTrackerModule } from './core.js';
import * as documents from './documents.js';
import { $ } from './dom.js';
import { useFields } from './fields.js';
import { focusPattern } from './focus.js';
import { download, loadDiskSongs, openLink, restoreOrStart } from './files.js';
import { listenToInput, pressPianoKey } from './input.js';
import { showMessage } from './messages.js';
import { noteName } from './notation.js';
import { keepOffline } from '../offline.js';
import { listenToHeard, prepareSound, release } from './sound.js';
import { doc, state } from './state.js';
import { listenToTouch } from './touch.js';
import { update } from './update.js';
import { buildVideoExport, checkVideoSupport } from './video-export.js';
import { buildDocuments } from './views/documents.js';
import { buildHelp } from './views/help.js';
import { buildInstruments } from './views/instruments.js';
import { buildLayout } from './views/layout.js';
import { buildLibrary } from './views/library.js';
import { buildMakeDisk } from './views/make-disk.js';
import { buildOrder } from './views/order.js';
import { buildVoiceHeads, drawLevels, drawPattern } from './views/pattern.js';
import { buildPiano } from './views/piano.js';
import { buildSettings } from './views/settings.js';
import { buildStatus, drawStatus } from './views/status.js';

function buildViews() {
  useFields(doc().fields());
  buildLayout();
  buildVoiceHeads({ edit: editField });
  buildSettings({ edit: editField, playSubsong: (k) => { state.subsong = k; run('play-song'); } });
  buildOrder({ goTo });
  buildInstruments({ edit: editField, chosen: drawStatus });
  buildLibrary({ edit: editField, chosen: drawStatus });
  buildStatus({ goToPlace });
  buildHelp();
  buildDocumentsPanel();
  buildMakeDisk({ closed: focusPattern });
  buildVideoExport();
  buildPiano({ press: pressPianoKey, release });
  listenToHeard({
    levels: drawLevels,
    row: (followed) => {
      drawPattern();
      if (followed) drawStatus();
    },
  });
}

// The documents panel's actions; a document opened or deleted here changes
// the song in view.
function buildDocumentsPanel() {
  const changingSong = (change) => async (...args) => {
    const result = await change(...args);
    update();
    return result;
  };
  buildDocuments({
    list: documents.listDocuments,
    name: documents.documentName,
    open: changingSong(documents.openDocument),
    rename: documents.renameDocument,
    duplicate: documents.duplicateDocument,
    remove: changingSong(documents.deleteDocument),
    restore: documents.restoreDocument,
    keepForGood: documents.keepForGood,
    saveAsFile: async (entry) => {
      const contents = await documents.documentContents(entry.id);
      download(contents.bytes, `${documents.documentName(entry).replace(/[^\w.-]+/g, '_')}.zlk`, 'application/octet-stream');
    },
    closed: focusPattern,
  });
}

async function start() {
  state.module = await loadTrackerModule();
  state.doc = await createTrackerDocument(state.module);
  state.probe = await createTrackerDocument(state.module);
  buildViews();
  await documents.openStore();
  await restoreOrStart();
  prepareSound();
  loadDiskSongs(update);
  listenToInput();
  listenToTouch();
  window.addEventListener('hashchange', () => openLink().then(update));
  update();
  $('pattern').focus();
  await checkVideoSupport();
  window.tracker.ready = true;
  keepOffline(() => showMessage('A new version of the tracker is ready: it starts the next time the page opens.'))
    .catch((error) => console.error(`Not kept offline: ${error.message ?? error}`));
}

Object.assign(window.tracker, { actions, run, noteName, update, doc });
start().catch((error) => {
  window.tracker.error = error.message;
  // A damaged offline copy, once reported (start-guard.js), says more.
  showMessage(window.zonatrakError ?? `The tracker did not start: ${error.message}`);
  console.error(error);
});
