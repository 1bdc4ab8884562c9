// The one escaper of the 8-bit texts of songs and pictures (names, chunk
// ids): one reading of which bytes pass as they are, in the three forms the
// places that show or quote them need.  Any thread.
#pragma once

#include <string>
#include <string_view>

enum class TextEscape {
    Terminal, // anything but printable ASCII becomes '?': safe on a terminal, one cell per byte
    Quoted,   // in double quotes as the song source writes it: \" \\ and \xNN for every other byte
              // that is not printable ASCII, so the text reads back exactly
    Json,     // a JSON string with its quotes; bytes above 0x7F are read as Latin-1
};

std::string EscapeText(std::string_view text, TextEscape form);
