// The message line: what the last action did, or why it was refused.  What
// was done is told politely (a status), a refusal or a failure at once (an
// alert): only errors interrupt a screen reader.  The tests read the text
// as window.tracker.message.  Main thread.

function say(text, error) {
  document.getElementById(error ? 'message' : 'error').textContent = '';
  document.getElementById(error ? 'error' : 'message').textContent = text;
  window.tracker.message = text;
}

export function showMessage(text) {
  say(text, false);
}

export function showError(text) {
  say(text, true);
}

// A refused edit says why; one that kept notes where they were says so.
// Returns whether the edit was made.
export function report(result, what = '') {
  if (!result.done) showError(what ? `${what}: ${result.refusal}` : result.refusal);
  else if (result.keptNotes?.length) showMessage(`${result.keptNotes.length} note(s) would have left C-1..B-5 and stayed as they were.`);
  else showMessage('');
  return result.done;
}
