// The one reading of command lines that every tool and subcommand shares.
#include "tools/CommandLine.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

const CommandSyntax kSyntax{
    .tool = "zelk",
    .command = "render",
    .usage = "usage: zelk render SONG [OUT] -o FILE [--loops N] [--json]",
    // clang-format off
    .options = {
        {.name = "--output", .shortName = "-o", .value = "FILE", .required = true},
        {.name = "--loops", .value = "N", .low = 1, .high = 100},
        {.name = "--json"},
    },
    // clang-format on
    .arguments = {"SONG", "OUT"},
    .required = 1,
};

// What was read, in one line: the arguments in brackets, then each option
// given with its value; or the problem, or "help".
std::string Read(const std::vector<const char*>& argv)
{
    CommandLine line;
    std::string problem;
    if (!line.Read(kSyntax, static_cast<int>(argv.size()), argv.data(), problem)) return "error: " + problem;
    if (line.WantsHelp()) return "help";
    std::ostringstream out;
    out << "[" << line.Argument(0) << "][" << line.Argument(1) << "]";
    if (line.Has("-o")) out << " -o=" << line.Value("--output");
    if (line.Has("--loops")) out << " loops=" << line.Number("--loops", 0);
    if (line.Has("--json")) out << " json";
    return out.str();
}

TEST(CommandLine, ReadsOptionsAndArgumentsOrSaysWhatIsWrong)
{
    struct Case {
        std::vector<const char*> argv;
        const char* read;
    };
    const Case cases[] = {
        {{"song", "-o", "x"}, "[song][] -o=x"},
        {{"--json", "song", "out", "--loops", "3", "--output", "x"}, "[song][out] -o=x loops=3 json"},
        {{"song", "--output=x", "--loops=100"}, "[song][] -o=x loops=100"},
        {{"song", "--output=a=b"}, "[song][] -o=a=b"},
        // A value is the next argument whatever it looks like: -o - is standard output.
        {{"song", "-o", "-"}, "[song][] -o=-"},
        {{"song", "-o", "--json"}, "[song][] -o=--json"},
        {{"-", "-o", "x"}, "[-][] -o=x"},
        {{"-o", "x", "--", "-song", "--json"}, "[-song][--json] -o=x"},
        {{"-o", "x", "--", "-h"}, "[-h][] -o=x"},
        // Help wins over any mistake; after a value or -- it is no option.
        {{"--bogus", "song", "-h"}, "help"},
        {{"a", "b", "c", "--help"}, "help"},
        {{"-o", "-h", "song"}, "[song][] -o=-h"},

        {{"song"}, "error: missing -o FILE"},
        {{"-o", "x"}, "error: missing SONG"},
        {{"song", "-o"}, "error: -o needs a value"},
        {{"song", "--output="}, "error: --output needs a value"},
        {{"song", "-o", ""}, "error: -o needs a value"},
        {{"song", "-o", "x", "--size"}, "error: unknown option '--size'"},
        {{"song", "-o", "x", "--size=3"}, "error: unknown option '--size'"},
        {{"song", "-o", "x", "-jo"}, "error: unknown option '-jo'"},
        {{"a", "b", "c", "-o", "x"}, "error: unexpected argument 'c'"},
        {{"song", "-o", "x", "--output", "y"}, "error: --output given twice"},
        {{"song", "-o", "x", "--json", "--json"}, "error: --json given twice"},
        {{"song", "-o", "x", "--json=yes"}, "error: --json takes no value"},
        {{"song", "-o", "x", "--loops", "0"}, "error: --loops wants a whole number 1..100, not '0'"},
        {{"song", "-o", "x", "--loops=101"}, "error: --loops wants a whole number 1..100, not '101'"},
        {{"song", "-o", "x", "--loops", "+1"}, "error: --loops wants a whole number 1..100, not '+1'"},
        // The first mistake is the one told.
        {{"--size", "a", "b", "c"}, "error: unknown option '--size'"},
    };
    for (const Case& c : cases) {
        std::string argv;
        for (const char* argument : c.argv) argv += std::string(" '") + argument + "'";
        EXPECT_EQ(Read(c.argv), c.read) << argv;
    }
}

// Lists of numbers (render's voices, zonatrak-shot's frames) take each item
// as an option's number is taken, and name the first bad one.
TEST(CommandLine, ReadsListsOfWholeNumbers)
{
    struct Case {
        const char* text;
        std::string read; // the numbers, or "bad 'ITEM'"
    };
    // clang-format off
    const Case cases[] = {
        {"0,3", "0 3"},
        {"3,0,3", "3 0 3"}, // as given: order and repeats are the caller's to judge
        {"003", "3"},
        {"2,4", "bad '4'"},
        {"1,,2", "bad ''"},
        {"1,", "bad ''"},
        {"", "bad ''"},
        {"-0", "bad '-0'"},
        {"+1", "bad '+1'"},
        {"1 ,2", "bad '1 '"},
        {"0x1", "bad '0x1'"},
        {"99999999999", "bad '99999999999'"},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::vector<int32_t> numbers;
        std::string_view bad;
        std::string read;
        if (ParseNumberList(c.text, 0, 3, numbers, bad)) {
            for (const int32_t number : numbers) read += (read.empty() ? "" : " ") + std::to_string(number);
        } else {
            read = "bad '" + std::string(bad) + "'";
        }
        EXPECT_EQ(read, c.read) << c.text;
    }
}

} // namespace
