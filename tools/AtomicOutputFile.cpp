// Streaming counterpart of WriteFileAtomically.
#include "tools/AtomicOutputFile.h"

#include <cerrno>
#include <cstring>

AtomicOutputFile::~AtomicOutputFile()
{
    if (file_) {
        std::fclose(file_);
        std::remove(temporary_.c_str());
    }
}

void AtomicOutputFile::Fail()
{
    std::fprintf(stderr, "cannot write %s: %s\n", path_.c_str(), std::strerror(errno));
    if (file_) std::fclose(file_);
    file_ = nullptr;
    std::remove(temporary_.c_str());
}

bool AtomicOutputFile::Open(const std::string& path)
{
    path_ = path;
    temporary_ = path + ".partial";
    file_ = std::fopen(temporary_.c_str(), "wb");
    if (!file_) {
        std::fprintf(stderr, "cannot write %s: %s\n", path_.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

bool AtomicOutputFile::Write(const void* bytes, size_t size)
{
    if (!file_) return false;
    if (size != 0 && std::fwrite(bytes, size, 1, file_) != 1) {
        Fail();
        return false;
    }
    return true;
}

bool AtomicOutputFile::Commit()
{
    if (!file_) return false;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed || std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        std::fprintf(stderr, "cannot write %s: %s\n", path_.c_str(), std::strerror(errno));
        std::remove(temporary_.c_str());
        return false;
    }
    return true;
}
