// A block of the pattern as text, for the system clipboard: a first line
// that says what it holds, then one line a row, its fields written as the
// pattern shows them (a voice's fields apart by spaces, the command with its
// parameter as one effect, voices apart by '|'):
//
//   Zonatrak block: 2 rows of 6 fields, from the note
//   C-3 01 F06 | D#3 01
//   --- -- ... | --- --
//
// The text pastes back into any tab or song, and reads as the rows do.
// Reading takes any text, refuses what is no such block with the line and
// the reason, and accepts spaces and tabs, line ends and case as people and
// other programs change them.  Any thread.
#pragma once

#include "editor/SongDocument.h"

#include <string>
#include <string_view>

std::string BlockText(const SongBlock& block);

// On failure returns false, leaves block as it was and says why in error.
bool ReadBlockText(std::string_view text, SongBlock& block, std::string& error);
