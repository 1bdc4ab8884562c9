// The buffers' exports.
#include "tracker/TrackerBuffers.h"

#include "tracker/TrackerCore.h"

#include <string>
#include <vector>

namespace {

// Sized by tk_input before the page writes into it; InputText reads its first bytes back.
std::vector<uint8_t> Input;
std::string Output;

} // namespace

int32_t Say(std::string_view text)
{
    // Each call replaces the previous output, so the page reads it before the next call that says
    // anything.
    Output.assign(text);
    return static_cast<int32_t>(Output.size());
}

int32_t SayBytes(const void* data, size_t size)
{
    return Say(std::string_view(static_cast<const char*>(data), size));
}

std::string_view InputText(int32_t size)
{
    if (size < 0 || static_cast<size_t>(size) > Input.size()) return {};
    return {reinterpret_cast<const char*>(Input.data()), static_cast<size_t>(size)};
}

uint8_t* tk_input(int32_t size)
{
    if (size < 0) return nullptr;
    // Resizing may move it: the pointer is good until the next tk_input.
    Input.resize(static_cast<size_t>(size));
    return Input.data();
}

const uint8_t* tk_output()
{
    return reinterpret_cast<const uint8_t*>(Output.data());
}

int32_t tk_output_length()
{
    return static_cast<int32_t>(Output.size());
}
