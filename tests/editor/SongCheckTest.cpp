// The model's warnings and their places, which the source reader also
// reports (at the line it read each value from).
#include "song/SongCheck.h"

#include "song/SongSource.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(SongCheckTest, WarnsAsTheSourceReaderDoesWithThePlace)
{
    // Each out-of-range value sits at a different place: restart, subsong start, volume, wave
    // length, attack and release volumes, a sequence waveform, a note, an instrument and a
    // position's track.
    const char* source = R"(restart 3
subsongs 0 5
instrument 1
  volume 65
  wavelength 6
  attack 1 70
  decay 1 64
  release 1 99
  sequence 1
    +0 6 ... ...
positions
  00: 1 2 0 0
track 1
  02: C#6 7
)";
    SongFile song;
    SourceError error;
    std::vector<SourceError> sourceWarnings;
    // The reader's warnings go into sourceWarnings, so they can be set against CheckSong's
    // warnings on the parsed model.
    ASSERT_TRUE(ParseSongSource(source, song, error, &sourceWarnings)) << error.message;
    const std::vector<SongWarning> warnings = CheckSong(song);

    std::vector<std::string> fromSource;
    for (const SourceError& warning : sourceWarnings) fromSource.push_back(warning.message);
    std::vector<std::string> fromModel;
    std::vector<std::string> places;
    for (const SongWarning& warning : warnings) {
        fromModel.push_back(warning.message);
        places.push_back(DescribePlace(warning.place));
    }
    // Only the sets of messages are compared, so both are sorted. The places are compared in the
    // order CheckSong gives them.
    std::sort(fromSource.begin(), fromSource.end());
    std::sort(fromModel.begin(), fromModel.end());
    EXPECT_EQ(fromModel, fromSource);
    EXPECT_EQ(places,
              (std::vector<std::string>{"song restart", "subsong 2 start", "instrument 1 volume",
                                        "instrument 1 wave length", "instrument 1 attack volume",
                                        "instrument 1 release volume", "instrument 1 sequence row 0 waveform",
                                        "track 1 row 2 note", "track 1 row 2 instrument", "position 0 voice 1 track"}));
}

} // namespace
