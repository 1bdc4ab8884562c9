// The 8-bit texts of songs and pictures (names, chunk ids) as the tools show
// them: one reading of which bytes pass as they are, in the three forms the
// places that show them need.
#pragma once

#include <string>
#include <string_view>

enum class TextEscape {
    Terminal, // anything but printable ASCII becomes '?': safe on a terminal, one cell per byte
    Quoted,   // anything but printable ASCII, and " and \, becomes \xNN: the quoted text reads back exactly
    Json,     // a JSON string with its quotes; bytes above 0x7F are read as Latin-1
};

std::string EscapeText(std::string_view text, TextEscape form);
