// The command line of a tool or of one of its subcommands, read one way: a
// command declares its options and its positional arguments, and what the
// user typed comes back as values or as one usage error.
//   --name, -x            an option; one that takes a value takes the next
//                         argument, whatever it is (-o - is standard output)
//   --name=VALUE          the same value in one argument
//   --                    ends the options: a file named -x can follow
//   -h, --help            prints the command's usage instead of running it
// An option given twice, an unknown option, a missing value or argument and
// an argument too many are usage errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CommandOption {
    const char* name = nullptr;      // "--json"; "-o" for an option with a short form only
    const char* shortName = nullptr; // "-o" beside "--output"
    const char* value = nullptr;     // what it takes, as messages name it ("FILE"); none: a flag
    bool required = false;
    int32_t low = 1, high = 0; // low <= high: the value is a whole number in low..high
};

struct CommandSyntax {
    const char* tool = nullptr;    // "zelk"
    const char* command = nullptr; // "render"; none for a tool without subcommands
    const char* usage = nullptr;   // printed for -h and --help
    std::vector<CommandOption> options = {};
    std::vector<const char*> arguments = {}; // the positional arguments' names, in order
    size_t required = 0;                     // how many of them must be given
};

class CommandLine {
public:
    // Reads the arguments after the command's name.  False, with what is
    // wrong in problem, when they do not fit the syntax; -h or --help among
    // the options wins over any such mistake.
    bool Read(const CommandSyntax& syntax, int argc, const char* const* argv, std::string& problem);

    bool WantsHelp() const { return help; }
    // Options are named as declared, by either name: Has("-o"), Value("--output").
    bool Has(std::string_view option) const;
    const std::string& Value(std::string_view option) const; // "" when not given
    int32_t Number(std::string_view option, int32_t otherwise) const;
    const std::string& Argument(size_t index) const; // "" when not given

private:
    struct Given {
        bool present = false;
        std::string value;
        int32_t number = 0;
    };
    const Given& Find(std::string_view option) const;

    const CommandSyntax* syntax = nullptr;
    std::vector<Given> given; // by the syntax's options
    std::vector<std::string> arguments;
    bool help = false;
};

// Reads the command line.  Returns nothing when the command is to run, else
// the status to exit with: 0 once -h or --help printed the usage, 2 once a
// usage error was printed.
std::optional<int> ParseCommandLine(const CommandSyntax& syntax, int argc, char** argv, CommandLine& line);

// A whole number in low..high written in plain decimal digits (no sign, no
// hexadecimal, no exponent), as every option and list that wants one takes it.
bool ParseWholeNumber(std::string_view text, int32_t low, int32_t high, int32_t& value);

// The items of a comma-separated list, as written: "1,,2" has an empty one.
std::vector<std::string_view> SplitList(std::string_view text);

// A comma-separated list of whole numbers in low..high ("0,3"), in the
// order given.  False at the first item that is not one, which bad names.
bool ParseNumberList(std::string_view text, int32_t low, int32_t high, std::vector<int32_t>& numbers,
                     std::string_view& bad);

// Prints "TOOL: COMMAND: MESSAGE" ("TOOL: MESSAGE" without a command) and the
// hint to --help on standard error; returns 2.
int CommandUsageError(const CommandSyntax& syntax, const std::string& message);
