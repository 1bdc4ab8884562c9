// What the tracker core's exports share: the song being edited and the two
// buffers that bytes and texts cross by.  A module instance serves one
// caller on one thread, so this state is global.
#pragma once

#include "editor/SongDocument.h"
#include "tracker/TrackerBuffers.h"

extern SongDocument TheDocument;
