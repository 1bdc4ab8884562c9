// Export video's module as its worker calls it: the video lasts as long as
// its sound, to the frame; the sound is the song as libzelk renders it at
// the module's rate; both views draw; what it cannot make is refused with
// the reason.
#include "tracker/TrackerVideo.h"

#include "zelk/zelk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Reads song k as raw bytes from ZT_SONG_DIR; a file that is absent or unreadable gives an empty
// vector, which is why the first test asserts the bytes are not empty before going on.
std::vector<uint8_t> DiskSong(int k)
{
    std::ifstream in(std::string(ZT_SONG_DIR) + "/" + std::to_string(k) + ".zlk", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes go into the buffer tk_input hands out for that length, and the length returned is what
// tv_begin takes, so each call to tv_begin is handed the input placed just before it.
int32_t Put(const std::vector<uint8_t>& bytes)
{
    std::memcpy(tk_input(static_cast<int32_t>(bytes.size())), bytes.data(), bytes.size());
    return static_cast<int32_t>(bytes.size());
}

// Wraps the module's output buffer: it holds the refusal reason after a failed tv_begin, and a
// piece of sound after tv_sound.
std::string Output(int32_t length)
{
    return std::string(reinterpret_cast<const char*>(tk_output()), static_cast<size_t>(length));
}

// Distinct colours in a frame: a drawn view has its panels, text and traces.
size_t Colours(const uint8_t* pixels, int32_t width, int32_t height)
{
    // Counting stops at 8, since the tests only ask for at least 3; each pixel is taken as one
    // 4-byte word.
    std::vector<uint32_t> seen;
    for (int32_t i = 0; i < width * height && seen.size() < 8; ++i) {
        uint32_t pixel;
        std::memcpy(&pixel, pixels + 4 * i, 4);
        if (std::find(seen.begin(), seen.end(), pixel) == seen.end()) seen.push_back(pixel);
    }
    return seen.size();
}

// tv_end runs even when an ASSERT leaves the test early, so no video is left open for the next
// test.
struct Cleanup {
    ~Cleanup() { tv_end(); }
};

} // namespace

TEST(TrackerVideo, SecondsGiveTheFramesAndTheSoundLibzelkRendersAndBothViewsDraw)
{
    Cleanup cleanup;
    const std::vector<uint8_t> bytes = DiskSong(1);
    ASSERT_FALSE(bytes.empty());
    // Each pass calls tv_begin again with the same song, so the checks below hold for each view on
    // its own.
    for (int32_t view : {kVideoScopes, kVideoPattern}) {
        // 2.01 s is 51 whole 40 ms blocks: 2.04 s of sound, 62 frames at 30.
        ASSERT_EQ(tv_begin(Put(bytes), view, 320, 180, 30, 0, 2.01), 62) << Output(tk_output_length());
        EXPECT_EQ(tv_sound_frames(), 2.04 * kVideoSoundRate);
        // Frames 0 to 61 all exist, and index 62, one past the last, is refused.
        for (int32_t n = 0; n < 62; ++n) ASSERT_NE(tv_frame(n), nullptr) << n;
        EXPECT_GE(Colours(tv_frame(61), 320, 180), 3u) << "view " << view;
        EXPECT_EQ(tv_frame(62), nullptr);
    }

    // The sound in pieces is the song as libzelk renders it at the module's rate.
    zelk_song* song = zelk_open(bytes.data(), bytes.size(), nullptr, 0);
    ASSERT_NE(song, nullptr);
    ASSERT_EQ(zelk_set_sample_rate(song, kVideoSoundRate), ZELK_OK);
    // Sized from the module's own count, so the comparison covers exactly the sound the video
    // carries.
    std::vector<int16_t> expected(static_cast<size_t>(tv_sound_frames()));
    ASSERT_EQ(zelk_render_s16(song, expected.data(), static_cast<int>(expected.size())),
              static_cast<int>(expected.size()));
    zelk_close(song);
    std::vector<int16_t> got;
    // Each piece is at most 7000 bytes, and its length counts bytes, so it holds length / 2 int16
    // samples; a return of 0 ends the loop.
    for (int32_t length; (length = tv_sound(7000)) > 0;) {
        const auto* samples = reinterpret_cast<const int16_t*>(tk_output());
        got.insert(got.end(), samples, samples + length / 2);
    }
    EXPECT_EQ(got, expected);
}

TEST(TrackerVideo, OnePassLastsAsLongAsTheMeasuredSubsongToTheFrame)
{
    Cleanup cleanup;
    const std::vector<uint8_t> bytes = DiskSong(2);
    zelk_song* song = zelk_open(bytes.data(), bytes.size(), nullptr, 0);
    ASSERT_NE(song, nullptr);
    ASSERT_EQ(zelk_set_sample_rate(song, kVideoSoundRate), ZELK_OK);
    zelk_length length{};
    ASSERT_EQ(zelk_measure(song, 0, 1, &length), ZELK_OK);
    zelk_close(song);
    // Rounds up to whole frames at 60 fps: at a rate of 44100, 44101 frames give (2646060 + 44099)
    // / 44100 = 61, so the last partial frame still gets a picture.
    const int64_t frames = (length.frames * 60 + kVideoSoundRate - 1) / kVideoSoundRate;
    // Seconds of 0 ask for one pass of subsong 0, the same span zelk_measure gave for one pass.
    EXPECT_EQ(tv_begin(Put(bytes), kVideoPattern, 640, 360, 60, 0, 0), frames);
    EXPECT_EQ(tv_sound_frames(), static_cast<double>(length.frames));
}

TEST(TrackerVideo, RefusesWhatItCannotMakeWithTheReason)
{
    Cleanup cleanup;
    const std::vector<uint8_t> song = DiskSong(1);
    const std::vector<uint8_t> notASong = {'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'n', 'g'};
    // The bytes are held by reference, which is sound here because both vectors outlive the loop.
    struct Case {
        const std::vector<uint8_t>& bytes;
        int32_t view, width, height, fps, subsong;
        double seconds;
        const char* reason;
    };
    // Each reason is matched as a substring, so the empty one for notASong only checks that some
    // reason was given.
    const Case cases[] = {
        {notASong, kVideoScopes, 1280, 720, 30, 0, 0, ""}, // libzelk's own reason
        {song, kVideoScopes, 1280, 720, 30, 99, 0, "the song has no subsong 99"},
        {song, 2, 1280, 720, 30, 0, 0, "no such view"},
        {song, kVideoScopes, 1281, 720, 30, 0, 0, "the size must be even"},
        {song, kVideoScopes, 7680, 4320, 30, 0, 0, "the size must be even"},
        {song, kVideoScopes, 1280, 720, 0, 0, 0, "the frame rate"},
        {song, kVideoScopes, 1280, 720, 30, 0, 3601, "at most an hour"},
    };
    for (const Case& c : cases) {
        // A return of 0 means refused, and the reason is then in the output buffer.
        EXPECT_EQ(tv_begin(Put(c.bytes), c.view, c.width, c.height, c.fps, c.subsong, c.seconds), 0) << c.reason;
        const std::string reason = Output(tk_output_length());
        EXPECT_FALSE(reason.empty());
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        // After a refusal there is nothing to draw or play.
        EXPECT_EQ(tv_frame(0), nullptr);
        EXPECT_EQ(tv_sound(100), 0);
    }
}
