// An output file written piece by piece into a temporary beside the target
// and renamed into place by Commit, so a failed or interrupted run never
// leaves a partial file.  One thread.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class AtomicOutputFile {
public:
    AtomicOutputFile() = default;
    ~AtomicOutputFile(); // removes the temporary unless committed
    AtomicOutputFile(const AtomicOutputFile&) = delete;
    AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

    // Each returns false after printing a message naming the path to
    // standard error; the temporary is then removed.
    bool Open(const std::string& path);
    bool Write(const void* bytes, size_t size);
    bool Commit();

private:
    void Fail();

    std::string path_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
};
