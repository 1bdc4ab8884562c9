// A fresh temporary folder that becomes the working folder for one test and
// is removed afterwards, so tests that touch "debug.log" or loose data files
// never see each other's files.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <cctype>

class TempFolder {
public:
    TempFolder()
    {
        previous_ = std::filesystem::current_path();
        // Beside the test, on the drive of the build folder, so absolute
        // build paths that the tests use stay valid after the change of
        // folder.  Named after the test: a death test's child runs its test
        // again from the start in a new process, finds its parent's folder
        // and keeps it, as a forked child would.
        static int count = 0;
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "none";
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.') c = '_';
        }
        root_ = previous_ / ("zt-test-" + name + "-" + std::to_string(++count));
        if (!GTEST_FLAG_GET(internal_run_death_test).empty()) {
            // Folders of the parent's earlier steps are gone: make them again.
            owned_ = std::filesystem::create_directory(root_);
        } else {
            std::error_code ignored;
            std::filesystem::remove_all(root_, ignored); // left by a run that crashed
            std::filesystem::create_directory(root_);
        }
        std::filesystem::current_path(root_);
    }
    ~TempFolder()
    {
        std::filesystem::current_path(previous_);
        if (!owned_) return;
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

    // Reads a file written in text mode, such as "debug.log": its lines end
    // in "\n" on every system.
    std::string ReadText(const std::string& relative) const
    {
        std::ifstream in(root_ / relative);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path root_;
    std::filesystem::path previous_;
    bool owned_ = true;
};
