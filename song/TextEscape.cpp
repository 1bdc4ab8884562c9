// Printable ASCII passes; the rest is replaced or escaped as the form says.
#include "song/TextEscape.h"

#include <cstdio>

// Bytes are read as unsigned so the range tests below and the hex escapes see 0x80..0xFF as values
// up to 255, not as negatives.
std::string EscapeText(std::string_view text, TextEscape form)
{
    const bool quoted = form != TextEscape::Terminal;
    std::string out = quoted ? "\"" : "";
    for (const unsigned char c : text) {
        const bool printable = c >= 0x20 && c < 0x7F;
        const bool quoteOrBackslash = c == '"' || c == '\\';
        // Terminal keeps quote and backslash as they are, because only the two quoted forms have a
        // delimiter to protect.
        if (printable && !(quoted && quoteOrBackslash)) {
            out += static_cast<char>(c);
        } else if (!quoted) {
            // Only bytes outside 0x20..0x7E reach here in Terminal form, one '?' each, so the
            // output keeps one cell per input byte.
            out += '?';
        } else if (quoteOrBackslash) {
            out += '\\';
            out += static_cast<char>(c);
        } else {
            char escaped[7];
            std::snprintf(escaped, sizeof escaped, form == TextEscape::Json ? "\\u%04X" : "\\x%02X", c);
            out += escaped;
        }
    }
    return quoted ? out + "\"" : out;
}
