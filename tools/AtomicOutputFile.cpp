// Streaming counterpart of WriteFileAtomically.
#include "tools/AtomicOutputFile.h"
#include "tools/TemporaryFile.h"

#include <cerrno>
#include <cstring>

// A file that is still open means Commit never ran, so the partial temporary is closed and
// removed.
AtomicOutputFile::~AtomicOutputFile()
{
    if (file_) {
        std::fclose(file_);
        std::remove(temporary_.c_str());
        ForgetTemporary(temporary_);
    }
}

// After a failure file_ is null, so later Write and Commit calls return false without a second
// message.
void AtomicOutputFile::Fail()
{
    std::fprintf(stderr, "cannot write %s: %s\n", path_.c_str(), std::strerror(errno));
    if (file_) std::fclose(file_);
    file_ = nullptr;
    std::remove(temporary_.c_str());
    ForgetTemporary(temporary_);
}

bool AtomicOutputFile::Open(const std::string& path)
{
    path_ = path;
    temporary_ = CreateTemporaryBeside(path);
    // An empty name means CreateTemporaryBeside failed with errno set, and the message below
    // reports that errno.
    file_ = temporary_.empty() ? nullptr : std::fopen(temporary_.c_str(), "wb");
    if (!file_) {
        std::fprintf(stderr, "cannot write %s: %s\n", path_.c_str(), std::strerror(errno));
        if (!temporary_.empty()) std::remove(temporary_.c_str());
        ForgetTemporary(temporary_);
        return false;
    }
    return true;
}

bool AtomicOutputFile::Write(const void* bytes, size_t size)
{
    if (!file_) return false;
    // A zero size succeeds without calling fwrite, whose zero return would look like a failure.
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
    // Clearing file_ before the rename keeps the destructor from touching the result.
    file_ = nullptr;
    const bool renamed = closed && std::rename(temporary_.c_str(), path_.c_str()) == 0;
    if (!renamed) {
        std::fprintf(stderr, "cannot write %s: %s\n", path_.c_str(), std::strerror(errno));
        std::remove(temporary_.c_str());
    }
    ForgetTemporary(temporary_);
    return renamed;
}
