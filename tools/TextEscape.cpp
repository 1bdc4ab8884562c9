/*
 * Escapes each byte by testing two things, whether it is printable ASCII and whether it is a quote
 * or backslash, and picks one of three outputs from the form. Only the Json form adds surrounding
 * double quotes.
 */
#include "tools/TextEscape.h"

#include <cstdio>

std::string EscapeText(std::string_view text, TextEscape form)
{
    std::string out = form == TextEscape::Json ? "\"" : "";
    for (const unsigned char c : text) {
        const bool printable = c >= 0x20 && c < 0x7F;
        const bool quoteOrBackslash = c == '"' || c == '\\';
        if (printable && (form == TextEscape::Terminal || !quoteOrBackslash)) {
            out += static_cast<char>(c);
        } else if (form == TextEscape::Terminal) {
            out += '?';
        } else if (form == TextEscape::Json && quoteOrBackslash) {
            out += '\\';
            out += static_cast<char>(c);
        } else {
            char escaped[7];
            std::snprintf(escaped, sizeof escaped, form == TextEscape::Json ? "\\u%04X" : "\\x%02X", c);
            out += escaped;
        }
    }
    return form == TextEscape::Json ? out + "\"" : out;
}
