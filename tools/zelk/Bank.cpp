// zelk bank: the waveform bank as raw signed bytes.
#include "replayer/WaveformBank.h"
#include "tools/AtomicFile.h"
#include "tools/CommandLine.h"
#include "tools/zelk/Commands.h"

#include <memory>

namespace zelk_tool {

namespace {

// With -o marked required, ParseCommandLine refuses a run without it, so RunBank never sees an
// empty output name.
const CommandSyntax kSyntax{
    .tool = "zelk",
    .command = "bank",
    .usage = "usage: zelk bank -o FILE\n"
             "  Writes the waveform bank's 410,760 samples to FILE as raw signed bytes.",
    .options = {{.name = "--output", .shortName = "-o", .value = "FILE", .required = true}},
};

} // namespace

int RunBank(int argc, char** argv)
{
    CommandLine line;
    // A status from the parser, after a usage error or --help, is the exit status as it stands;
    // otherwise the line holds the -o value.
    if (const std::optional<int> status = ParseCommandLine(kSyntax, argc, argv, line)) return *status;
    auto bank = std::make_unique<WaveformBank>();
    // sizeof on the samples member gives the bank's whole byte count; a failed write exits with 1.
    return WriteFileAtomically(line.Value("-o"), bank->samples, sizeof bank->samples) ? 0 : 1;
}

} // namespace zelk_tool
