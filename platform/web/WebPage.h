// The page's side of the browser platform: the functions of the page's
// script (web/zonatrak.js) that the program calls, imported from the module
// "zonatrak".  Main thread of the page only.
#pragma once

#include <cstdint>

extern "C" {

// Sizes the canvas for images of width x height; false when the page has no
// canvas that can be drawn on.
__attribute__((import_module("zonatrak"), import_name("open_canvas"))) int32_t PageOpenCanvas(int32_t width,
                                                                                              int32_t height);
// Draws width x height pixels of red, green, blue, alpha bytes on the canvas.
__attribute__((import_module("zonatrak"), import_name("show_image"))) void PageShowImage(const uint8_t* rgba,
                                                                                         int32_t width, int32_t height);
// The audio worklet plays the player at this address of its own copy of the
// program: just started at subsong, or from where it stands for -1.
__attribute__((import_module("zonatrak"), import_name("play_song"))) void PagePlaySong(uint32_t player,
                                                                                       int32_t subsong);
// The audio worklet stops its song.
__attribute__((import_module("zonatrak"), import_name("stop_song"))) void PageStopSong();
// Shows the fatal report's text with Abort, Retry and Ignore and waits for
// the answer: 0 Abort, 1 Retry, 2 Ignore.  The page suspends the program
// while it waits.
__attribute__((import_module("zonatrak"), import_name("show_report"))) int32_t PageShowReport(const char* text);
// Stops in the browser's debugger when its tools are open.
__attribute__((import_module("zonatrak"), import_name("break_into_debugger"))) void PageBreakIntoDebugger();
}
