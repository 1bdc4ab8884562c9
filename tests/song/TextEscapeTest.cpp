// The one escaper of songs' and pictures' 8-bit texts, in its three forms:
// what passes, what is replaced, and that nothing is lost where it must not.
#include "song/TextEscape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextEscape, EachFormKeepsPrintableAsciiAndEscapesTheRest)
{
    struct Case {
        std::string text;
        const char* terminal;
        const char* quoted;
        const char* json;
    };
    const Case cases[] = {
        {"Intro 2", "Intro 2", "\"Intro 2\"", "\"Intro 2\""},
        {"say \"hi\"", "say \"hi\"", "\"say \\\"hi\\\"\"", "\"say \\\"hi\\\"\""},
        {"a\\b", "a\\b", "\"a\\\\b\"", "\"a\\\\b\""},
        {"tab\there", "tab?here", "\"tab\\x09here\"", "\"tab\\u0009here\""},
        {"caf\xE9", "caf?", "\"caf\\xE9\"", "\"caf\\u00E9\""}, // Latin-1 in JSON
        {std::string("a\0b", 3), "a?b", "\"a\\x00b\"", "\"a\\u0000b\""},
        {"\x7F~", "?~", "\"\\x7F~\"", "\"\\u007F~\""},
        {"", "", "\"\"", "\"\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeText(c.text, TextEscape::Terminal), c.terminal) << c.text;
        EXPECT_EQ(EscapeText(c.text, TextEscape::Quoted), c.quoted) << c.text;
        EXPECT_EQ(EscapeText(c.text, TextEscape::Json), c.json) << c.text;
    }
}

} // namespace
