// The message line: what the last action did, or why it was refused.  The
// tests read it as window.tracker.message.  Main thread.

export function showMessage(text) {
  document.getElementById('message').textContent = text;
  window.tracker.message = text;
}

// A refused edit says why; one that kept notes where they were says so.
// Returns whether the edit was made.
export function report(result, what = '') {
  if (!result.done) showMessage(what ? `${what}: ${result.refusal}` : result.refusal);
  else if (result.keptNotes?.length) showMessage(`${result.keptNotes.length} note(s) would have left C-1..B-5 and stayed as they were.`);
  else showMessage('');
  return result.done;
}
