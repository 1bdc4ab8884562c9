// zelk: the song tool.  Subcommands share one entry point and one usage text.
#include "audio/WaveformBank.h"
#include "tools/AtomicFile.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The usage text for zelk --help, printed to standard output with status 0; it lists only the bank
// command, which is the only one main dispatches.
const char* const kUsage =
    "usage: zelk COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  bank -o FILE   write the waveform bank's 410,760 samples as raw signed bytes\n"
    "\n"
    "options:\n"
    "  -h, --help     show this text\n";

// Every argument mistake goes through here: the message goes to standard error with the hint, and
// the 2 it returns is the exit status for bad arguments, which callers return unchanged.
int UsageError(const char* message)
{
    std::fprintf(stderr, "zelk: %s\n(zelk --help shows the usage)\n", message);
    return 2;
}

int RunBank(int argc, char** argv)
{
    std::string out;
    // Each argument must be -o or --output followed by a value; a -o with nothing after it falls
    // to the else branch and is refused as unexpected, and a repeated -o keeps the last FILE.
    for (int i = 0; i < argc; ++i) {
        if ((std::strcmp(argv[i], "-o") == 0 || std::strcmp(argv[i], "--output") == 0) && i + 1 < argc) {
            out = argv[++i];
        } else {
            return UsageError((std::string("bank: unexpected argument '") + argv[i] + "'").c_str());
        }
    }
    if (out.empty()) return UsageError("bank: missing -o FILE");
    auto bank = std::make_unique<WaveformBank>();
    return WriteFileAtomically(out, bank->samples, sizeof bank->samples) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return UsageError("missing command");
    const std::string command = argv[1];
    if (command == "-h" || command == "--help" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // argv + 2 and argc - 2 skip the program name and "bank", so RunBank sees only its own
    // arguments.
    if (command == "bank") return RunBank(argc - 2, argv + 2);
    return UsageError(("unknown command '" + command + "'").c_str());
}
