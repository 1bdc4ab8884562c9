/*
 * Parses a command's arguments against a declared CommandSyntax. Read walks argv once, filling one
 * Given slot per declared option and collecting the positional arguments, and keeps only the first
 * mistake as the problem. Has, Value and Number look options up by either spelling in the syntax
 * Read last used, so Read must come first and that syntax must outlive the CommandLine.
 * ParseCommandLine wraps Read with printing the usage or a usage error. ParseWholeNumber,
 * SplitList and ParseNumberList check numeric values and lists.
 */
#include "tools/CommandLine.h"

#include "tools/CommandTable.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace {

// The declared option spelled so, or -1.
int FindOption(const CommandSyntax& syntax, std::string_view spelling)
{
    for (size_t i = 0; i < syntax.options.size(); ++i) {
        const CommandOption& option = syntax.options[i];
        // A null shortName is never compared, so options with only a long form match by name
        // alone.
        if (spelling == option.name || (option.shortName && spelling == option.shortName)) return static_cast<int>(i);
    }
    return -1;
}

} // namespace

bool CommandLine::Read(const CommandSyntax& read, int argc, const char* const* argv, std::string& problem)
{
    syntax = &read;
    // Every slot is reset, so the same CommandLine can be read again with another syntax.
    given.assign(read.options.size(), Given{});
    arguments.clear();
    help = false;
    problem.clear();
    // The first mistake is the one reported; reading goes on to find --help.
    auto refuse = [&problem](const std::string& message) {
        if (problem.empty()) problem = message;
    };
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // A lone "-" is shorter than two characters, so it counts as a positional argument and can
        // name standard input or output.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            if (arguments.size() < read.arguments.size()) {
                arguments.emplace_back(argument);
            } else {
                refuse("unexpected argument '" + std::string(argument) + "'");
            }
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "-h" || argument == "--help") {
            help = true;
            continue;
        }
        // Only an argument starting with "--" splits at '=', so "-o=x" is looked up whole and
        // refused as unknown. For example, "--size=12" has '=' at 6, which gives the spelling
        // "--size" and the value "12".
        const size_t equals = argument.rfind("--", 0) == 0 ? argument.find('=') : std::string_view::npos;
        const std::string spelling(argument.substr(0, equals));
        const int index = FindOption(read, spelling);
        if (index < 0) {
            refuse("unknown option '" + spelling + "'");
            continue;
        }
        const CommandOption& option = read.options[index];
        Given& slot = given[index];
        // The repeat is reported but reading goes on, and the later value overwrites the earlier
        // one.
        if (slot.present) refuse(spelling + " given twice");
        slot.present = true;
        if (!option.value) {
            if (equals != std::string_view::npos) refuse(spelling + " takes no value");
            continue;
        }
        if (equals != std::string_view::npos) {
            slot.value = argument.substr(equals + 1);
        } else if (i + 1 < argc) {
            slot.value = argv[++i];
        }
        if (slot.value.empty()) {
            refuse(spelling + " needs a value");
        } else if (option.low <= option.high && !ParseWholeNumber(slot.value, option.low, option.high, slot.number)) {
            refuse(spelling + " wants a whole number " + std::to_string(option.low) + ".." +
                   std::to_string(option.high) + ", not '" + slot.value + "'");
        }
    }
    // Help discards any recorded mistake, so "--bogus --help" prints the usage rather than an
    // error.
    if (help) {
        problem.clear();
        return true;
    }
    if (!problem.empty()) return false;
    // Only the first missing positional is named: with arguments {"INPUT", "OUTPUT"}, required 2
    // and one given, the message is "missing OUTPUT".
    if (arguments.size() < read.required) {
        problem = std::string("missing ") + read.arguments[arguments.size()];
        return false;
    }
    for (size_t i = 0; i < read.options.size(); ++i) {
        const CommandOption& option = read.options[i];
        if (option.required && !given[i].present) {
            problem =
                std::string("missing ") + (option.shortName ? option.shortName : option.name) + " " + option.value;
            return false;
        }
    }
    return true;
}

const CommandLine::Given& CommandLine::Find(std::string_view option) const
{
    const int index = syntax ? FindOption(*syntax, option) : -1;
    if (index < 0) std::abort(); // an option the command never declared: a mistake in the tool
    return given[index];
}

bool CommandLine::Has(std::string_view option) const
{
    return Find(option).present;
}

const std::string& CommandLine::Value(std::string_view option) const
{
    return Find(option).value;
}

int32_t CommandLine::Number(std::string_view option, int32_t otherwise) const
{
    const Given& slot = Find(option);
    // An absent option yields the caller's default; a present one yields what Read parsed, which
    // stays 0 for an option without a numeric range.
    return slot.present ? slot.number : otherwise;
}

const std::string& CommandLine::Argument(size_t index) const
{
    // A static empty string lets a reference be returned for an index past the end.
    static const std::string none;
    return index < arguments.size() ? arguments[index] : none;
}

bool ParseWholeNumber(std::string_view text, int32_t low, int32_t high, int32_t& value)
{
    const char* const end = text.data() + text.size();
    int32_t number = 0;
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    // from_chars accepts a leading '-' for signed types, so the sign is refused here. stop != end
    // refuses trailing text such as "12k", and out-of-range digits set error.
    if (text.empty() || text[0] == '-' || error != std::errc() || stop != end || number < low || number > high) {
        return false;
    }
    value = number;
    return true;
}

std::vector<std::string_view> SplitList(std::string_view text)
{
    std::vector<std::string_view> items;
    for (;;) {
        const size_t comma = text.find(',');
        // Each piece up to a comma becomes an item, so "" yields one empty item and "1," yields
        // "1" and "".
        items.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos) return items;
        text.remove_prefix(comma + 1);
    }
}

bool ParseNumberList(std::string_view text, int32_t low, int32_t high, std::vector<int32_t>& numbers,
                     std::string_view& bad)
{
    numbers.clear();
    for (const std::string_view item : SplitList(text)) {
        int32_t number = 0;
        if (!ParseWholeNumber(item, low, high, number)) {
            // bad views into text, so it stays valid only while the caller's text lives.
            bad = item;
            return false;
        }
        numbers.push_back(number);
    }
    return true;
}

std::optional<int> ParseCommandLine(const CommandSyntax& syntax, int argc, char** argv, CommandLine& line)
{
    std::string problem;
    // When Read fails, its problem is printed through CommandUsageError and the status becomes 2.
    if (!line.Read(syntax, argc, argv, problem)) return CommandUsageError(syntax, problem);
    if (!line.WantsHelp()) return std::nullopt;
    std::puts(syntax.usage);
    return 0;
}

int CommandUsageError(const CommandSyntax& syntax, const std::string& message)
{
    // A tool without subcommands reports in the tool's own form.
    if (!syntax.command) return ToolUsageError(syntax.tool, message);
    // The tool's own --help lists the commands only: point at this one's.
    std::fprintf(stderr, "%s: %s: %s\n(%s %s --help shows the usage)\n", syntax.tool, syntax.command, message.c_str(),
                 syntax.tool, syntax.command);
    return 2;
}
