// Any sequence of seeks and reads on an item stays inside the item: the
// input is a list of five-byte operations (kind, signed 32-bit argument).
#include "data/DataFile.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DataFile file;
    file.Open("item.bin", "r0");
    uint8_t buffer[4096];
    for (size_t i = 0; i + 5 <= size; i += 5) {
        int32_t argument;
        std::memcpy(&argument, data + i + 1, sizeof argument);
        const uint8_t kind = data[i] % 4;
        if (kind < 3) {
            file.Seek(argument, kind);
        } else {
            const uint32_t itemSize = 1 + (data[i] >> 2) % 16;
            const uint32_t count = static_cast<uint32_t>(argument) % (sizeof buffer / itemSize + 1);
            file.Read(buffer, itemSize, count);
        }
        (void)file.Tell();
    }
    return 0;
}
