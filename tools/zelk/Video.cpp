// zelk video: runs the program zelk-video, which makes the videos.  It is
// apart from zelk so that GStreamer, the encoders and the disk's pictures
// come only to those who make videos (on Debian, the zonatrak-video
// package): beside zelk in a build folder, in LIBEXECDIR/zonatrak once
// installed.
#include "tools/zelk/Commands.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace zelk_tool {

namespace {

// The folder zelk runs from.
std::string OwnFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    path[length] = '\0';
    const char* slash = std::strrchr(path, '/');
    return slash ? std::string(path, static_cast<size_t>(slash - path)) : ".";
}

} // namespace

int RunVideo(int argc, char** argv)
{
    const std::string folder = OwnFolder();
    for (const std::string& program : {folder + "/zelk-video", folder + "/" ZT_VIDEO_PROGRAM_FROM_BIN}) {
        if (access(program.c_str(), X_OK) != 0) continue;
        std::vector<char*> arguments{const_cast<char*>(program.c_str())};
        arguments.insert(arguments.end(), argv, argv + argc);
        arguments.push_back(nullptr);
        std::fflush(stdout);
        execv(program.c_str(), arguments.data());
        std::fprintf(stderr, "zelk: video: cannot run %s: %s\n", program.c_str(), std::strerror(errno));
        return 1;
    }
#if ZT_VIDEO_BUILT
    std::fputs("zelk: video: making videos needs zelk-video, which is not installed (on Debian: apt install "
               "zonatrak-video)\n",
               stderr);
#else
    std::fputs("zelk: video: this zelk was built without videos: they need the development files of GStreamer "
               "(libgstreamer-plugins-base1.0-dev) and OpenH264 (libopenh264-dev)\n",
               stderr);
#endif
    return 1;
}

} // namespace zelk_tool
