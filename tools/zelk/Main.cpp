// zelk: the song tool.  Each subcommand lives in its own file.
#include "tools/CommandTable.h"
#include "tools/zelk/Commands.h"

#include <iterator>

namespace {

using namespace zelk_tool;

// Each entry is the subcommand's name, its help text and the function that runs it. The help's
// later lines are indented with spaces so that the descriptions line up in one column beneath the
// first line's. RunToolCommand is given this array as it stands, so the order here is the order it
// sees.
const ToolCommand kCommands[] = {
    {"bank", "bank -o FILE                 write the waveform bank's 410,760 samples as raw signed bytes", &RunBank},
    {"render",
     "render SONG -o OUT [--format F] [--seconds S | --loops N] [--subsong K] [--rate HZ]\n"
     "              [--stereo [--separation P]] [--float] [--interpolate] [--fade S]\n"
     "              [--mute LIST] [--solo LIST] [--stems]\n"
     "                               render a song to WAV, FLAC, Ogg Vorbis, Opus or MP3\n"
     "                               (default: one pass, 16-bit mono 44,100 Hz)",
     &RunRender},
    {"info",
     "info SONG [--json]           header, names, counts, subsongs and pass lengths of a song;\n"
     "                               the songs of a made disk",
     &RunInfo},
    {"play",
     "play SONG [--subsong K] [--watch]\n"
     "                               play a song file or source through the sound device, as a\n"
     "                               tracker view on a terminal; --watch plays each save",
     &RunPlay},
    {"video",
     "video SONG -o OUT [--view scopes|pattern|disk] [--size WxH] [--fps N] [options]\n"
     "                               make a video of a song: .webm, .mp4 or .mkv (or one\n"
     "                               frame as .png); oscilloscopes, its pattern or the disk",
     &RunVideo},
    {"compile", "compile SOURCE -o SONG       compile a song source into a song file", &RunCompile},
    {"decompile", "decompile SONG [-o SOURCE]   write a song file as song source (standard output by default)",
     &RunDecompile},
    {"disk",
     "disk init DIR                write our disk as a description beside its songs and pictures\n"
     "  disk check DESCRIPTION       say whether a description makes a disk, and every reason why not\n"
     "  disk build DESCRIPTION -o DIR [--only LIST] [--runtimes DIR]\n"
     "                               write the disk for Linux (DIR/NAME), Windows (DIR/NAME.exe)\n"
     "                               and the web (DIR/NAME.html)",
     &RunDisk},
};

} // namespace

// Everything is delegated. RunToolCommand receives the tool's name, the command table with its
// length and the untouched arguments, and its result is the exit status.
int main(int argc, char** argv)
{
    // std::size counts the entries of kCommands, so a command added to the table needs no change
    // here.
    return RunToolCommand("zelk", kCommands, std::size(kCommands), argc, argv);
}
