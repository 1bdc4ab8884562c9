// The program's own file on Windows: the executable the process was started
// from, as GetModuleFileName names it.  Window thread, at start-up.
#include "platform/ProgramFile.h"

#include <windows.h>

#include <cstdio>
#include <iterator>

namespace {

// The executable's path; false when it does not fit.
bool OwnPath(wchar_t (&path)[MAX_PATH * 4])
{
    const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    return length > 0 && length < std::size(path);
}

std::FILE* OpenOwnFile()
{
    wchar_t path[MAX_PATH * 4];
    return OwnPath(path) ? _wfopen(path, L"rb") : nullptr;
}

} // namespace

bool ProgramFileSize(uint64_t& size)
{
    std::FILE* file = OpenOwnFile();
    if (!file) return false;
    const bool measured = _fseeki64(file, 0, SEEK_END) == 0;
    const __int64 end = measured ? _ftelli64(file) : -1;
    std::fclose(file);
    if (end < 0) return false;
    size = static_cast<uint64_t>(end);
    return true;
}

bool ReadProgramFile(uint64_t offset, void* buffer, size_t size)
{
    std::FILE* file = OpenOwnFile();
    if (!file) return false;
    const bool read = _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0 &&
                      (size == 0 || std::fread(buffer, size, 1, file) == 1);
    std::fclose(file);
    return read;
}
