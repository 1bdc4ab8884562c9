// The state the core's exports share.
#include "tracker/TrackerState.h"

SongDocument TheDocument;
