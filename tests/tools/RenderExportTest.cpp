// zelk render's export options as a user runs them: every format read back
// through libsndfile against the library's own render (lossless exactly,
// lossy by length and level), stems, the other options, the fade, and the
// bad arguments (status 2, no file).
#include "tests/libzelk/ZelkHandle.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <functional>

namespace {

const std::string kSong = std::string(ZT_SONG_DIR) + "/3.zlk";

// Every run renders the same song file, and the arguments only add options after its name.
ToolResult Render(const std::string& arguments)
{
    return RunTool(std::string(ZELK_PATH) + " render " + kSong + " " + arguments);
}

// Holds what libsndfile reports about a file, plus all of its samples interleaved by channel.
struct SoundFile {
    int rate = 0;
    int channels = 0;
    int format = 0;
    std::vector<float> samples; // as libsndfile reads them: 16-bit values / 32768
};

SoundFile ReadBack(const std::string& path)
{
    SoundFile file;
    SF_INFO info{};
    SNDFILE* sound = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(sound, nullptr) << path << ": " << sf_strerror(nullptr);
    // On a failed open the expectation above records the error and an empty result comes back, so
    // the caller's comparisons fail instead of crashing.
    if (!sound) return file;
    file.rate = info.samplerate;
    file.channels = info.channels;
    file.format = info.format;
    // The buffer holds 4096 frames. sf_readf_float counts frames, so each read copies got ×
    // channels samples; for example, a final stereo read of 100 frames copies 200 samples.
    std::vector<float> chunk(4096 * static_cast<size_t>(info.channels));
    sf_count_t got;
    while ((got = sf_readf_float(sound, chunk.data(), 4096)) > 0) {
        file.samples.insert(file.samples.end(), chunk.begin(), chunk.begin() + got * info.channels);
    }
    sf_close(sound);
    return file;
}

// The library's render at the same settings, as floats.
std::vector<float> LibraryRender(const std::function<void(zelk_song*)>& setup, int channels, int64_t frames,
                                 bool floats)
{
    ZelkHandle song = OpenSong(ReadSongFile(kSong));
    setup(song.get());
    if (floats) return RenderAll<float>(song.get(), channels, frames);
    std::vector<float> out;
    // Dividing by 32768 gives the same floats libsndfile returns when it reads 16-bit PCM, which
    // lets lossless files be compared for exact equality.
    for (const int16_t s : RenderAll<int16_t>(song.get(), channels, frames)) out.push_back(s / 32768.0f);
    return out;
}

double RmsDb(const std::vector<float>& samples)
{
    double sum = 0;
    for (const float s : samples) sum += static_cast<double>(s) * s;
    // This is the mean square in decibels. The 1e-20 keeps log10 finite when every sample is zero,
    // giving -200 dB rather than minus infinity.
    return 10 * std::log10(sum / static_cast<double>(samples.size()) + 1e-20);
}

TEST(RenderExport, EveryFormatRoundTripsThroughLibsndfile)
{
    TempFolder folder;
    struct Case {
        const char* file;
        const char* options;
        int format;
        int rate, channels;
        bool floats, lossless;
    };
    // Some rows test choices the extension alone would not make. --format flac overrides the .bin
    // name, the upper-case .MP3 still selects MPEG, and .opus reads back at 48000 Hz with no
    // --rate given.
    const Case cases[] = {
        {"out.wav", "", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, false, true},
        {"out.wav", "--float --stereo", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, true, true},
        {"out.flac", "--rate 48000", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 1, false, true},
        {"out.bin", "--format flac --stereo --separation 40", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, false, true},
        {"out.ogg", "", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 1, false, false},
        {"out.opus", "--stereo", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 2, false, false},
        {"out.mp3", "", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 1, false, false},
        {"out.MP3", "--float --rate 22050 --stereo", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 22050, 2, true, false},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.file) + " " + c.options;
        const ToolResult run = Render(std::string("-o ") + c.file + " --seconds 4 " + c.options);
        ASSERT_EQ(run.status, 0) << label << "\n" << run.output;
        const SoundFile file = ReadBack(c.file);
        EXPECT_EQ(file.format, c.format) << label;
        EXPECT_EQ(file.rate, c.rate) << label;
        ASSERT_EQ(file.channels, c.channels) << label;
        const std::string options = c.options;
        const std::vector<float> expected = LibraryRender(
            [&](zelk_song* s) {
                zelk_set_passes(s, 0);
                zelk_set_sample_rate(s, c.rate);
                zelk_set_channels(s, c.channels);
                // Only the row carrying --separation 40 changes the library's separation; the
                // others keep its default.
                if (options.find("--separation 40") != std::string::npos) zelk_set_separation(s, 40);
            },
            c.channels, 4 * c.rate, c.floats);
        if (c.lossless) {
            EXPECT_TRUE(file.samples == expected) << label;
        } else {
            // Encoders pad: the length agrees within 50 ms, the level within 1 dB.
            const double seconds = static_cast<double>(file.samples.size()) / c.channels / c.rate;
            EXPECT_NEAR(seconds, 4.0, 0.05) << label;
            EXPECT_NEAR(RmsDb(file.samples), RmsDb(expected), 1.0) << label;
        }
    }
}

TEST(RenderExport, OptionsGiveWhatTheLibraryGives)
{
    TempFolder folder;
    struct Case {
        const char* options;
        int channels;
        std::function<void(zelk_song*)> setup;
    };
    // The mute mask has one bit per voice. --mute 0,3 sets bits 0 and 3, giving 9. --solo 2 mutes
    // every voice but 2, giving 1 + 2 + 8 = 11. --solo 1,2 leaves 0 and 3 muted (9), and --mute 1
    // then adds bit 1, giving 11 as well.
    const Case cases[] = {
        {"--rate 22050", 1, [](zelk_song* s) { zelk_set_sample_rate(s, 22050); }},
        {"--mute 0,3", 1, [](zelk_song* s) { zelk_set_mute_mask(s, 9); }},
        {"--solo 2", 1, [](zelk_song* s) { zelk_set_mute_mask(s, 11); }},
        {"--solo 1,2 --mute 1", 1, [](zelk_song* s) { zelk_set_mute_mask(s, 11); }},
        {"--stereo --separation 0 --interpolate", 2,
         [](zelk_song* s) {
             zelk_set_channels(s, 2);
             zelk_set_separation(s, 0);
             zelk_set_interpolation(s, 1);
         }},
        {"--loops 2", 1, [](zelk_song* s) { zelk_set_passes(s, 2); }},
        {"--from 2:16", 1, [](zelk_song* s) { zelk_jump(s, 2, 16); }}, // a whole pass counted from the jump
    };
    for (const Case& c : cases) {
        const ToolResult run = Render(std::string("-o out.wav ") + c.options);
        ASSERT_EQ(run.status, 0) << c.options << "\n" << run.output;
        // 1 << 30 frames is far beyond one pass, so the library render ends where the song ends,
        // and the tool's file must match that length exactly.
        const std::vector<float> expected = LibraryRender(c.setup, c.channels, int64_t{1} << 30, false);
        EXPECT_TRUE(ReadBack("out.wav").samples == expected) << c.options;
    }
}

TEST(RenderExport, StemsAreNamedAfterTheOutputAndAddUpToTheMix)
{
    TempFolder folder;
    ASSERT_EQ(Render("-o mix.wav --seconds 10").status, 0);
    const ToolResult run = Render("-o song.wav --seconds 10 --stems");
    ASSERT_EQ(run.status, 0) << run.output;
    // With --stems the named output itself is not written; its name only forms the stem names
    // song.voice0.wav to song.voice3.wav.
    EXPECT_FALSE(std::filesystem::exists("song.wav"));
    const std::vector<float> mix = ReadBack("mix.wav").samples;
    std::vector<float> sum(mix.size(), 0.0f);
    for (int voice = 0; voice < 4; ++voice) {
        const std::vector<float> stem = ReadBack("song.voice" + std::to_string(voice) + ".wav").samples;
        ASSERT_EQ(stem.size(), mix.size());
        for (size_t i = 0; i < mix.size(); ++i) sum[i] += stem[i];
    }
    for (size_t i = 0; i < mix.size(); ++i) {
        // Where the mix sits at a 16-bit rail it was clipped while the stems may not have been, so
        // their sum can differ there. Elsewhere each stem is an integer over 32768, and four of
        // them add exactly in float, so equality is exact.
        if (mix[i] * 32768 >= 32767 || mix[i] * 32768 <= -32768) continue;
        ASSERT_EQ(sum[i], mix[i]) << i;
    }

    // Only the voices that sound get a stem.
    ASSERT_EQ(Render("-o solo.flac --seconds 1 --stems --solo 1,2").status, 0);
    EXPECT_FALSE(std::filesystem::exists("solo.voice0.flac"));
    EXPECT_TRUE(std::filesystem::exists("solo.voice1.flac"));
    EXPECT_TRUE(std::filesystem::exists("solo.voice2.flac"));
    EXPECT_FALSE(std::filesystem::exists("solo.voice3.flac"));
}

TEST(RenderExport, FadeEndsTheLastPassInSilence)
{
    TempFolder folder;
    ASSERT_EQ(Render("-o plain.wav --loops 2").status, 0);
    ASSERT_EQ(Render("-o faded.wav --loops 2 --fade 3").status, 0);
    const std::vector<float> plain = ReadBack("plain.wav").samples;
    const std::vector<float> faded = ReadBack("faded.wav").samples;
    ASSERT_EQ(plain.size(), faded.size());
    // Both renders have the same length, so the fade covers the last 3 × 44100 = 132300 mono
    // samples, and everything before that must match bit for bit.
    const size_t fadeStart = plain.size() - 3 * 44100;
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(fadeStart), faded.begin()));
    EXPECT_EQ(faded.back(), 0.0f);
    // The last 4410 samples are a tenth of a second, and the faded file must be at least 20 dB
    // quieter there than the plain one.
    const std::vector<float> lastPlain(plain.end() - 4410, plain.end()), lastFaded(faded.end() - 4410, faded.end());
    EXPECT_LT(RmsDb(lastFaded), RmsDb(lastPlain) - 20);
}

TEST(RenderExport, BadArgumentsExitTwoAndLeaveNoFile)
{
    TempFolder folder;
    // Each case must be refused with status 2 and the "zelk: render: " prefix. They cover unknown
    // formats, out-of-range rates and separations, conflicting options, and numbers written in
    // forms the parser refuses, such as 0x0, 1e0 and +1.
    const char* cases[] = {
        "-o out.xyz",
        "-o out.wav --format aiff",
        "-o out.wav --rate 7999",
        "-o out.wav --rate 192001",
        "-o out.opus --rate 44100",
        "-o out.mp3 --rate 96000",
        "-o out.flac --float",
        "-o out.wav --separation 50",
        "-o out.wav --stereo --separation 101",
        "-o out.wav --loops 0",
        "-o out.wav --loops 2 --seconds 3",
        "-o out.wav --fade 0",
        "-o out.wav --mute 4",
        "-o out.wav --mute 0,",
        "-o out.wav --solo x",
        "-o out.wav --stems --mute 0,1,2,3",
        "-o out.wav --mute 0,1,2,3",
        "-o out.wav --mute 1 --solo 1",
        "-o - --format wav --stems",
        "-o out.wav --seconds 1 --fade 1.5",
        "-o out.wav --rate",
        "-o out.wav --subsong 0x0",
        "-o out.wav --subsong 1e0",
        "-o out.wav --loops +1",
        "-o out.wav --from 1:",
        "-o out.wav --from -1",
        "-o out.wav --from 999",
        "-o out.wav --from 0:255",
    };
    for (const char* arguments : cases) {
        const ToolResult run = Render(arguments);
        EXPECT_EQ(run.status, 2) << arguments << "\n" << run.output;
        EXPECT_NE(run.output.find("zelk: render: "), std::string::npos) << arguments << "\n" << run.output;
    }
    // A stem that cannot be put in place takes the others with it.
    std::filesystem::create_directory("out.voice2.wav");
    const ToolResult run = Render("-o out.wav --stems --seconds 1");
    EXPECT_EQ(run.status, 1) << run.output;
    // Afterwards only the blocking directory may remain, so the stems that were written must be
    // gone as well.
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        EXPECT_EQ(entry.path().filename(), "out.voice2.wav") << "left behind";
    }
}

} // namespace
