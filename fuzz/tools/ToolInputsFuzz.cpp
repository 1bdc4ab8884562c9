// Any bytes as the file that the zelk and ilbm commands read, each command
// run in this process as a user would run it: it ends with status 0 or 1
// (2 would say it refused its arguments), and one that fails leaves no
// output and no temporary behind.
#include "tools/ilbm/Commands.h"
#include "tools/zelk/Commands.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Command = int (*)(int argc, char** argv);

// Where the sanitizers' and libFuzzer's own messages still go.
FILE* fuzzerOutput = nullptr;

// A private folder for the input and the outputs, removed at exit.
struct Folder {
    fs::path path;
    Folder()
    {
        std::string name = (fs::temp_directory_path() / "fuzz_tool_inputs.XXXXXX").string();
        if (!mkdtemp(name.data())) std::abort();
        path = name;
    }
    ~Folder()
    {
        std::error_code error;
        fs::remove_all(path, error);
    }
};

const fs::path& Root()
{
    static const Folder folder;
    return folder.path;
}

[[noreturn]] void Fail(const std::string& command, const std::string& what)
{
    std::fprintf(fuzzerOutput, "%s: %s\n", command.c_str(), what.c_str());
    std::abort();
}

// Runs the command with these arguments and checks its status and what it
// left in the folder: the input, and output exactly when it succeeded.
void Check(const std::string& name, Command command, std::vector<std::string> arguments, const fs::path& output = {})
{
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int status = command(static_cast<int>(arguments.size()), argv.data());
    if (status != 0 && status != 1) Fail(name, "ended with status " + std::to_string(status));
    bool written = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(Root())) {
        const fs::path& path = entry.path();
        if (path.filename() == "input") continue;
        if (path != output) Fail(name, "left " + path.string() + " behind");
        if (status != 0) Fail(name, "failed but wrote " + path.string());
        written = true;
    }
    if (written) fs::remove(output);
    if (status == 0 && !output.empty() && !written) Fail(name, "succeeded without writing " + output.string());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // What the commands print goes nowhere: standard output through its
    // descriptor, standard error through the stream the commands write to,
    // as libFuzzer and the sanitizers write to descriptor 2 themselves.
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, STDOUT_FILENO) < 0) std::abort();
    close(null);
    fuzzerOutput = stderr;
    stderr = std::fopen("/dev/null", "w");
    if (!stderr) std::abort();
    Root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string in = (Root() / "input").string();
    std::FILE* file = std::fopen(in.c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) Fail("input", "cannot be written");

    Check("zelk info", &zelk_tool::RunInfo, {in});
    Check("zelk info --json", &zelk_tool::RunInfo, {"--json", in});
    const fs::path source = Root() / "out.zsrc";
    Check("zelk decompile", &zelk_tool::RunDecompile, {in, "-o", source.string()}, source);
    const fs::path song = Root() / "out.zlk";
    Check("zelk compile", &zelk_tool::RunCompile, {in, "-o", song.string()}, song);
    Check("ilbm info", &ilbm_tool::RunInfo, {in});
    const fs::path png = Root() / "out.png";
    Check("ilbm topng", &ilbm_tool::RunToPng, {in, png.string()}, png);
    return 0;
}
