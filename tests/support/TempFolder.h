// A fresh temporary folder that becomes the working folder for one test and
// is removed afterwards, so tests that touch "debug.log" or loose data files
// never see each other's files.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

class TempFolder {
public:
    TempFolder()
    {
        previous_ = std::filesystem::current_path();
#ifdef _WIN32
        // Beside the test, on the drive of the build folder, so absolute
        // build paths that the tests use stay valid after the change of folder.
        static int count = 0;
        do {
            root_ = previous_ / ("zt-test-" + std::to_string(_getpid()) + "-" + std::to_string(++count));
        } while (!std::filesystem::create_directory(root_));
#else
        char pattern[] = "/tmp/zt-test-XXXXXX";
        root_ = mkdtemp(pattern);
#endif
        std::filesystem::current_path(root_);
    }
    ~TempFolder()
    {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Root() const { return root_; }

    // Writes a file relative to the folder, creating its parent folders.
    void Write(const std::string& relative, const std::string& content) const
    {
        std::filesystem::path path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    std::string Read(const std::string& relative) const
    {
        std::ifstream in(root_ / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path root_;
    std::filesystem::path previous_;
};
