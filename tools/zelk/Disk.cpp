// zelk disk: a music disk of one's own.  init writes our disk as a
// description beside its songs and pictures, check says whether a
// description makes a disk and every reason why not, build writes the disk
// for Linux, Windows and the web: each a runtime as built plus the disk's
// items, found beside this tool.
#include "disk/DiskMaker.h"
#include "tools/AtomicFile.h"
#include "tools/CommandLine.h"
#include "tools/CommandTable.h"
#include "tools/DiskFiles.h"
#include "tools/IndexedPng.h"
#include "tools/InputFile.h"
#include "tools/zelk/Commands.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <system_error>

namespace zelk_tool {

namespace {

namespace fs = std::filesystem;

// The description's name inside the folder: init writes it as DIR/disk.txt, and it is the one path
// init prints.
constexpr const char* kDescriptionFile = "disk.txt";

// --- init ------------------------------------------------------------------

const CommandSyntax kInitSyntax{
    .tool = "zelk",
    .command = "disk init",
    .usage = "usage: zelk disk init DIR\n"
             "  Writes our own disk as a starting point: DIR/disk.txt, the description,\n"
             "  beside the nine song sources it names (DIR/songs/) and the intro's\n"
             "  pictures and the logo as PNG (DIR/pictures/).  DIR is made when missing;\n"
             "  a file of these already there is never written over.",
    .arguments = {"DIR"},
    .required = 1,
};

// A file to be written, held whole in memory; executable is passed on to WriteFileAtomically, and
// build sets it only for the Linux output.
struct OutputFile {
    std::string path;
    std::vector<uint8_t> bytes;
    bool executable = false;
};

// Writes every file, or none: a failure removes those written before.
bool WriteAll(const std::vector<OutputFile>& files)
{
    // Parent folders are made first with their error ignored: a folder that cannot be made shows
    // up as the write that follows failing.
    for (size_t i = 0; i < files.size(); ++i) {
        const OutputFile& file = files[i];
        std::error_code ignored;
        fs::create_directories(fs::path(file.path).parent_path(), ignored);
        if (WriteFileAtomically(file.path, file.bytes.data(), file.bytes.size(), file.executable)) continue;
        // Only files before index i were written in this call, so only they are removed; the
        // folders made for them stay, and the results of remove are not checked.
        for (size_t k = 0; k < i; ++k) std::remove(files[k].path.c_str());
        return false;
    }
    return true;
}

// The folder to write into: made when missing; false, said, when it cannot be.
bool OutputFolder(const std::string& folder)
{
    std::error_code error;
    // A path that exists but is no folder is refused by name, before create_directories would give
    // a less plain error.
    if (fs::exists(folder, error) && !fs::is_directory(folder, error)) {
        std::fprintf(stderr, "zelk: %s is a file, not a folder\n", folder.c_str());
        return false;
    }
    // An existing folder is no error here: create_directories then makes nothing and leaves error
    // clear.
    fs::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "zelk: cannot make the folder %s: %s\n", folder.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

// Turns an ILBM picture into an indexed PNG appended to files, not written yet; rows are width
// bytes apart and the palette count is its RGB bytes over three, e.g. 48 bytes give 16 colours.
bool PictureAsPng(const std::vector<uint8_t>& iff, const std::string& path, std::vector<OutputFile>& files)
{
    IndexedImage image;
    std::string error;
    std::vector<uint8_t> png;
    if (!DecodeIlbm(iff, image, error) ||
        !EncodeIndexedPng(image.pixels.data(), image.width, image.height, image.width, image.paletteRgb.data(),
                          static_cast<uint32_t>(image.paletteRgb.size() / 3), png, error)) {
        std::fprintf(stderr, "zelk: our picture for %s cannot be written: %s\n", path.c_str(), error.c_str());
        return false;
    }
    files.push_back(OutputFile{path, std::move(png)});
    return true;
}

int RunInit(int argc, char** argv)
{
    CommandLine line;
    if (const std::optional<int> status = ParseCommandLine(kInitSyntax, argc, argv, line)) return *status;
    const std::string folder = line.Argument(0);
    StockDisk stock;
    std::string description;
    std::string error;
    if (!LoadStockDisk(stock, error) || !StockDescription(stock, description, error)) {
        std::fprintf(stderr, "zelk: %s\n", error.c_str());
        return 1;
    }
    // Maps a relative name to its path inside DIR.
    const auto in = [&folder](const std::string& relative) { return (fs::path(folder) / relative).string(); };
    std::vector<OutputFile> files;
    // The description goes first, so files.front() printed at the end is the disk.txt path.
    files.push_back(OutputFile{in(kDescriptionFile), std::vector<uint8_t>(description.begin(), description.end())});
    for (int k = 0; k < 9; ++k) {
        const std::string& source = stock.songSources[k];
        files.push_back(OutputFile{in(StockSongFile(k)), std::vector<uint8_t>(source.begin(), source.end())});
    }
    for (int k = 0; k < 2; ++k) {
        if (!PictureAsPng(stock.pictures[k], in(StockPictureFile(k)), files)) return 1;
    }
    if (!PictureAsPng(stock.logo, in(kStockLogoFile), files)) return 1;

    // Every file is built in memory before the folder is made, so a picture that fails to convert
    // leaves nothing behind.
    if (!OutputFolder(folder)) return 1;
    for (const OutputFile& file : files) {
        std::error_code ignored;
        // symlink_status also counts a dangling link as present; every path is checked before any
        // is written, so a clash writes nothing at all.
        if (fs::exists(fs::symlink_status(file.path, ignored))) {
            std::fprintf(stderr, "zelk: %s is there already: disk init writes only where none of its files are\n",
                         file.path.c_str());
            return 1;
        }
    }
    if (!WriteAll(files)) return 1;
    std::printf("%s\n", files.front().path.c_str());
    return 0;
}

// --- check -------------------------------------------------------------------

const CommandSyntax kCheckSyntax{
    .tool = "zelk",
    .command = "disk check",
    .usage = "usage: zelk disk check DESCRIPTION\n"
             "  Says whether the description makes a disk: every song, text and picture it\n"
             "  names is read and checked as disk build would, and every reason why not is\n"
             "  printed with its file and line.",
    .arguments = {"DESCRIPTION"},
    .required = 1,
};

// One reason per line on standard error, each as MakeDiskFromFile worded it.
void PrintProblems(const std::vector<std::string>& problems)
{
    for (const std::string& problem : problems) std::fprintf(stderr, "%s\n", problem.c_str());
}

int RunCheck(int argc, char** argv)
{
    CommandLine line;
    if (const std::optional<int> status = ParseCommandLine(kCheckSyntax, argc, argv, line)) return *status;
    MadeDisk disk;
    std::vector<std::string> problems;
    // problems collects every reason the description fails, not just the first, and each is
    // printed before the exit with status 1.
    if (!MakeDiskFromFile(line.Argument(0), disk, problems)) {
        PrintProblems(problems);
        return 1;
    }
    // The three names printed are the outputs build would write, fileName plus each platform's
    // suffix.
    std::printf("%s: the disk \"%s\" can be made (%s, %s.exe, %s.html)\n", line.Argument(0).c_str(), disk.name.c_str(),
                disk.fileName.c_str(), disk.fileName.c_str(), disk.fileName.c_str());
    return 0;
}

// --- build -------------------------------------------------------------------

struct Platform {
    const char* name;    // as --only names it
    const char* runtime; // the runtime's file
    const char* suffix;  // of the output
};

// The order matters: RunBuild knows Linux by &kPlatforms[0] (the executable bit) and the web by
// &kPlatforms[2] (an HTML page, not an executable), so reordering changes what each output
// becomes.
const Platform kPlatforms[] = {
    {"linux", "zonatrak", ""},
    {"windows", "zonatrak.exe", ".exe"},
    {"web", "zonatrak.html", ".html"},
};

const CommandSyntax kBuildSyntax{
    .tool = "zelk",
    .command = "disk build",
    .usage = "usage: zelk disk build DESCRIPTION -o DIR [--only LIST] [--runtimes DIR]\n"
             "  Makes the disk the description names, as DIR/NAME (Linux), DIR/NAME.exe\n"
             "  (Windows) and DIR/NAME.html (the web: one page that plays from a file, a\n"
             "  USB stick or any static host), NAME from the disk's name.  Each is a runtime\n"
             "  as built with the disk's items after it; nothing is compiled.  An input is\n"
             "  never written over, and a failed run leaves no file behind.\n"
             "\n"
             "options:\n"
             "  -o DIR           the folder for the disk (made when missing)\n"
             "  --only LIST      only these of linux, windows and web, comma-separated\n"
             "  --runtimes DIR   the runtimes zonatrak, zonatrak.exe and zonatrak.html are\n"
             "                   in DIR (default: installed beside this tool, in\n"
             "                   ../lib/zonatrak, or in the runtimes folder of its build)\n"
             "  -h, --help       show this text",
    // clang-format off
    .options = {
        {.name = "-o", .value = "DIR", .required = true},
        {.name = "--only", .value = "LIST"},
        {.name = "--runtimes", .value = "DIR"},
    },
    // clang-format on
    .arguments = {"DESCRIPTION"},
    .required = 1,
};

// The folders a runtime is looked for in: the one given, else where an
// install puts them (PREFIX/lib/zonatrak beside PREFIX/bin/zelk) and where a
// build folder keeps them (BUILD/runtimes beside BUILD/tools/zelk).
std::vector<fs::path> RuntimeFolders(const CommandLine& line)
{
    // --runtimes replaces the default folders entirely; only the one folder given is searched.
    if (line.Has("--runtimes")) return {fs::path(line.Value("--runtimes"))};
    std::error_code error;
    // The tool finds itself through /proc/self/exe; when that cannot be read the list is empty and
    // FindRuntime reports "any folder".
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) return {};
    const fs::path folder = self.parent_path();
    // E.g. /usr/bin/zelk gives /usr/bin/../lib/zonatrak, and BUILD/tools/zelk gives
    // BUILD/tools/../runtimes, that is BUILD/runtimes; the install folder is tried first.
    return {folder / ".." / "lib" / "zonatrak", folder / ".." / "runtimes"};
}

// The first folder holding the runtime as a regular file wins; runtime is overwritten on every
// try, so it is meaningful only when true is returned, and where collects the folders tried for
// the message.
bool FindRuntime(const std::vector<fs::path>& folders, const Platform& platform, fs::path& runtime)
{
    std::string where;
    for (const fs::path& folder : folders) {
        std::error_code error;
        // lexically_normal folds the "..", e.g. /usr/bin/../lib/zonatrak/zonatrak becomes
        // /usr/lib/zonatrak/zonatrak, which is also how the path is reported and compared later.
        runtime = (folder / platform.runtime).lexically_normal();
        if (fs::is_regular_file(runtime, error)) return true;
        where += (where.empty() ? "" : ", ") + folder.lexically_normal().string();
    }
    std::fprintf(stderr, "zelk: no %s runtime (%s) in %s: build it (see README) or leave it out with --only\n",
                 platform.name, platform.runtime, where.empty() ? "any folder" : where.c_str());
    return false;
}

// The platforms --only names, or all three.
bool ChosenPlatforms(const CommandLine& line, std::vector<const Platform*>& chosen, std::string& problem)
{
    // Without --only, all three are chosen in table order.
    if (!line.Has("--only")) {
        for (const Platform& platform : kPlatforms) chosen.push_back(&platform);
        return true;
    }
    for (std::string_view name : SplitList(line.Value("--only"))) {
        const Platform* found = nullptr;
        for (const Platform& platform : kPlatforms) {
            // The names must match exactly, case included.
            if (name == platform.name) found = &platform;
        }
        if (!found) {
            problem = "--only takes linux, windows and web, not '" + std::string(name) + "'";
            return false;
        }
        // A repeated name is dropped and the order of first mention kept, e.g. "web,linux,web"
        // gives web then linux.
        if (std::find(chosen.begin(), chosen.end(), found) == chosen.end()) chosen.push_back(found);
    }
    return true;
}

// An output that would be one of the inputs: its name, or "".
std::string InputAt(const std::string& output, const std::vector<std::string>& inputs)
{
    // An output not yet on disk cannot be an input; checking first also keeps equivalent, which
    // needs both paths to exist, from failing.
    std::error_code error;
    if (!fs::exists(output, error)) return "";
    for (const std::string& input : inputs) {
        if (fs::equivalent(output, input, error)) return input;
    }
    return "";
}

int RunBuild(int argc, char** argv)
{
    CommandLine line;
    if (const std::optional<int> status = ParseCommandLine(kBuildSyntax, argc, argv, line)) return *status;
    std::vector<const Platform*> platforms;
    std::string problem;
    // --only is checked before the description is read, so a bad list is reported as a usage error
    // without the work of making the disk.
    if (!ChosenPlatforms(line, platforms, problem)) return CommandUsageError(kBuildSyntax, problem);

    MadeDisk disk;
    std::vector<std::string> problems;
    std::vector<std::string> inputs;
    // inputs gathers every file the description made the disk from, for the overwrite check below.
    if (!MakeDiskFromFile(line.Argument(0), disk, problems, &inputs)) {
        PrintProblems(problems);
        return 1;
    }
    const std::vector<fs::path> folders = RuntimeFolders(line);
    std::vector<fs::path> runtimes;
    for (const Platform* platform : platforms) {
        fs::path runtime;
        if (!FindRuntime(folders, *platform, runtime)) return 1;
        runtimes.push_back(runtime);
        // Runtimes join the inputs, so an -o pointing at a runtime folder, with a disk named like
        // the runtime, is refused rather than overwriting the runtime.
        inputs.push_back(runtime.string());
    }

    const std::string folder = line.Value("-o");
    std::vector<OutputFile> outputs;
    for (size_t i = 0; i < platforms.size(); ++i) {
        std::vector<uint8_t> runtime;
        std::string error;
        // kLargestDiskFile bounds how much of a runtime is read.
        if (!ReadInputFile(runtimes[i].string(), kLargestDiskFile, runtime, error)) {
            std::fprintf(stderr, "zelk: %s\n", error.c_str());
            return 1;
        }
        OutputFile output{
            (fs::path(folder) / (disk.fileName + platforms[i]->suffix)).string(), {}, platforms[i] == &kPlatforms[0]};
        bool made = false;
        // The web runtime is taken as text and WebDisk builds a page from it and the disk; the
        // other runtimes get the disk's trailer through ExecutableDisk.
        if (platforms[i] == &kPlatforms[2]) {
            std::string page;
            made = WebDisk(std::string(runtime.begin(), runtime.end()), disk, page, error);
            output.bytes.assign(page.begin(), page.end());
        } else {
            made = ExecutableDisk(runtime, disk.trailer, output.bytes, error);
        }
        if (!made) {
            std::fprintf(stderr, "zelk: %s %s\n", runtimes[i].string().c_str(), error.c_str());
            return 1;
        }
        // Every output is checked against the inputs before any file is written, so a clash found
        // at the last platform still leaves nothing behind.
        const std::string input = InputAt(output.path, inputs);
        if (!input.empty()) {
            std::fprintf(stderr, "zelk: %s is an input (%s): disk build never writes over its inputs\n",
                         output.path.c_str(), input.c_str());
            return 1;
        }
        outputs.push_back(std::move(output));
    }
    // The folder is made only after every output is built and checked; WriteAll then writes all of
    // them or removes those it wrote.
    if (!OutputFolder(folder) || !WriteAll(outputs)) return 1;
    for (const OutputFile& output : outputs) std::printf("%s\n", output.path.c_str());
    return 0;
}

// The subcommands RunToolCommand dispatches on: the name typed, the line for its usage, and the
// function run.
const ToolCommand kDiskCommands[] = {
    {"init", "init DIR                     write our disk as a description beside its songs and pictures", &RunInit},
    {"check", "check DESCRIPTION            say whether the description makes a disk, and every reason why not",
     &RunCheck},
    {"build",
     "build DESCRIPTION -o DIR [--only LIST] [--runtimes DIR]\n"
     "                               write the disk for Linux, Windows and the web",
     &RunBuild},
};

} // namespace

int RunDisk(int argc, char** argv)
{
    // The dispatcher reads the command's name at argv[1]: "disk" stands before it.
    return RunToolCommand("zelk disk", kDiskCommands, std::size(kDiskCommands), argc + 1, argv - 1);
}

} // namespace zelk_tool
