/*
 * Creates temporaries with unique names through mkstemps and records each in one of eight fixed
 * slots. A handler for SIGINT, SIGTERM and SIGHUP unlinks the recorded files before raising the
 * signal again with its default action. CreateTemporaryBeside fills a slot and ForgetTemporary
 * frees it, so at most eight can be outstanding at once. StraightTarget and ReplacedFile decide
 * where output goes: straight to special files and standard output, or through a temporary to the
 * file a symbolic link names.
 */
#include "tools/TemporaryFile.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The signal handler may only unlink, so the names live in fixed storage.
constexpr int kSlots = 8;
char names[kSlots][4096];
// Each flag is set only after its name has been fully copied, so the handler never sees half a
// name.
volatile sig_atomic_t used[kSlots];

extern "C" void RemoveTemporariesAndDie(int signal)
{
    for (int i = 0; i < kSlots; ++i) {
        if (used[i]) unlink(names[i]);
    }
    // Restoring the default and raising again ends the process with the signal's own status.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void HandleSignalsOnce()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    // A signal ignored from the start (SIGINT of a background job) stays so.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        if (std::signal(signal, RemoveTemporariesAndDie) == SIG_IGN) std::signal(signal, SIG_IGN);
    }
}

} // namespace

std::string CreateTemporaryBeside(const std::string& path)
{
    const std::string suffix = ".partial";
    std::string name = path + ".XXXXXX" + suffix;
    int slot = 0;
    while (slot < kSlots && used[slot]) ++slot;
    // The name and its terminator must fit a 4096-byte slot, and a full table fails the same way.
    if (slot == kSlots || name.size() >= sizeof names[0]) {
        errno = ENAMETOOLONG;
        return {};
    }
    HandleSignalsOnce();
    // mkstemps replaces the six X's and keeps the 8-character ".partial" suffix.
    const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0) return {};
    // mkstemps makes the file private; the output gets what any new file gets.
    const mode_t mask = umask(0);
    // umask can be read only by setting it, so the old mask is put straight back. A mask of 022,
    // for example, gives 0644.
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    std::memcpy(names[slot], name.c_str(), name.size() + 1);
    used[slot] = 1;
    return name;
}

void ForgetTemporary(const std::string& name)
{
    for (int i = 0; i < kSlots; ++i) {
        // Frees every slot holding that name; an unknown name frees none.
        if (used[i] && name == names[i]) used[i] = 0;
    }
}

std::string StraightTarget(const std::string& path)
{
    if (path == "-") return path;
    struct stat status {};
    // stat follows links, so a link to a device is also written straight; a missing path goes
    // through a temporary.
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) return path;
    return {};
}

std::string ReplacedFile(const std::string& path)
{
    std::filesystem::path file = path;
    std::error_code error;
    // Stops after 40 hops so that a link loop cannot run forever. A relative target is resolved
    // against the link's directory.
    for (int links = 0; links < 40 && std::filesystem::is_symlink(file, error); ++links) {
        const std::filesystem::path target = std::filesystem::read_symlink(file, error);
        if (error) break;
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
    return file.string();
}
