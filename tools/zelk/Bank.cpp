// zelk bank: the waveform bank as raw signed bytes.
#include "replayer/WaveformBank.h"
#include "tools/AtomicFile.h"
#include "tools/zelk/Commands.h"

#include <cstring>
#include <memory>

int RunBank(int argc, char** argv)
{
    std::string out;
    for (int i = 0; i < argc; ++i) {
        if ((std::strcmp(argv[i], "-o") == 0 || std::strcmp(argv[i], "--output") == 0) && i + 1 < argc) {
            out = argv[++i];
        } else {
            return UsageError(std::string("bank: unexpected argument '") + argv[i] + "'");
        }
    }
    if (out.empty()) return UsageError("bank: missing -o FILE");
    auto bank = std::make_unique<WaveformBank>();
    return WriteFileAtomically(out, bank->samples, sizeof bank->samples) ? 0 : 1;
}
