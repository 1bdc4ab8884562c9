// Runs netpbm's converters for tests that check our pictures against an
// outside implementation, and reads and writes the binary PPM they use.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

struct RgbImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb; // red, green, blue per pixel, rows top first
};

// True when the program is on the PATH.  The test command installs netpbm,
// so a missing converter is a failure of the machine, not a reason to skip.
inline bool HaveProgram(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command line; returns its exit status (-1 when it did not run).
inline int RunCommand(const std::string& commandLine)
{
    int status = std::system(commandLine.c_str());
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WritePpm(const std::string& path, const RgbImage& image)
{
    std::string header = "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), image.rgb.begin(), image.rgb.end());
    WriteBytes(path, bytes);
}

// Reads a binary PPM with a maximum value of 255; false on anything else.
inline bool ReadPpm(const std::string& path, RgbImage& image)
{
    std::vector<uint8_t> bytes = ReadBytes(path);
    size_t at = 0;
    auto skipSpace = [&] {
        while (at < bytes.size() && (std::isspace(bytes[at]) || bytes[at] == '#')) {
            if (bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n') ++at;
            } else {
                ++at;
            }
        }
    };
    auto number = [&] {
        skipSpace();
        uint32_t value = 0;
        while (at < bytes.size() && std::isdigit(bytes[at])) value = value * 10 + (bytes[at++] - '0');
        return value;
    };
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') return false;
    at = 2;
    image.width = number();
    image.height = number();
    if (number() != 255) return false;
    ++at; // the single white-space byte before the samples
    const size_t size = static_cast<size_t>(image.width) * image.height * 3;
    if (bytes.size() - at < size) return false;
    image.rgb.assign(bytes.begin() + static_cast<ptrdiff_t>(at), bytes.begin() + static_cast<ptrdiff_t>(at + size));
    return true;
}
