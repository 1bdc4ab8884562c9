// The music disk from start to end over the build's platform: the one
// start-up and main loop every entry point runs.  Window thread.
#pragma once

// Opens the display, loads everything, runs the main loop; returns the
// program's exit status.
int RunMusicDisk();
