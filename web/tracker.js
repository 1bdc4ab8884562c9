// The tracker's page (a stand-in until the page itself is written): opens a
// new song and says what it holds.
import { createTrackerDocument, loadTrackerModule } from './tracker-core.js';

const document_ = await createTrackerDocument(await loadTrackerModule());
const info = document_.info();
document.getElementById('status').textContent =
  `New song: ${info.positions} position, ${info.instruments} instrument, ${document_.bytes().length} bytes.`;
