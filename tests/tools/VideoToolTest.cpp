// zelk video as a user runs it: each container read back by GStreamer's own
// tools (gst-discoverer-1.0) and decoded here, its sound against zelk
// render's, its frames against the pictures zelk video draws for the same
// moments, and the errors, none of which leaves a file behind.
#include "tests/support/RunTool.h"
#include "tests/support/SongBuilder.h"
#include "tests/support/TempFolder.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string kZelk = ZELK_PATH;
const std::string kShot = ZT_SHOT_PATH;
const std::string kSong = std::string(ZT_SONG_DIR) + "/1.zlk";

ToolResult Video(const std::string& song, const std::string& arguments, const std::string& environment = "")
{
    return RunTool(environment + " " + kZelk + " video " + song + " " + arguments);
}

// A song of 0.96 s (16 rows at speed 3), a length no whole number of frames
// makes at 60 a second, with something on each voice.
std::string ShortSong()
{
    SongBuilder song;
    song.trackLength = 16;
    for (int v = 0; v < 4; ++v) song.positions[0].track[v] = static_cast<uint8_t>(v);
    for (int v = 0; v < 4; ++v) {
        for (int row = 0; row < 16; row += 4)
            song.Step(static_cast<size_t>(v), static_cast<size_t>(row)) = StepOf(13 + 5 * v + row, 1, 0, 0);
    }
    song.Step(0, 0) = StepOf(13, 1, 0xF, 3);
    const std::vector<uint8_t> bytes = EncodeOrThrow(song);
    std::ofstream("short.zlk", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return "short.zlk";
}

// What gst-discoverer-1.0 says of a file.
struct Discovered {
    std::string text;
    double seconds = -1;
    int width = 0, height = 0;
};

Discovered Discover(const std::string& path)
{
    Discovered found;
    found.text = RunTool("gst-discoverer-1.0 " + path).output;
    std::smatch match;
    if (std::regex_search(found.text, match, std::regex(R"(Duration: (\d+):(\d+):(\d+\.\d+))"))) {
        found.seconds = std::stod(match[1]) * 3600 + std::stod(match[2]) * 60 + std::stod(match[3]);
    }
    if (std::regex_search(found.text, match, std::regex(R"(Width: (\d+))"))) found.width = std::stoi(match[1]);
    if (std::regex_search(found.text, match, std::regex(R"(Height: (\d+))"))) found.height = std::stoi(match[1]);
    return found;
}

// Everything an appsink at the end of a pipeline is given, and the times.
struct Pulled {
    std::vector<std::vector<uint8_t>> buffers;
    std::vector<GstClockTime> times;
};

Pulled Pull(const std::string& description)
{
    Pulled pulled;
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    EXPECT_TRUE(pipeline && !error) << description << ": " << (error ? error->message : "");
    g_clear_error(&error);
    if (!pipeline) return pulled;
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    while (GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink))) {
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            pulled.buffers.emplace_back(map.data, map.data + map.size);
            pulled.times.push_back(GST_BUFFER_PTS(buffer));
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return pulled;
}

std::vector<int16_t> DecodedSound(const std::string& path, int channels)
{
    std::vector<int16_t> samples;
    for (const std::vector<uint8_t>& buffer :
         Pull("filesrc location=" + path + " ! decodebin ! audioconvert ! audio/x-raw,format=S16LE,channels=" +
              std::to_string(channels) + " ! appsink name=out sync=false")
             .buffers) {
        const size_t start = samples.size();
        samples.resize(start + buffer.size() / 2);
        std::memcpy(samples.data() + start, buffer.data(), buffer.size() / 2 * 2);
    }
    return samples;
}

// The decoded picture shown at `seconds`, as RGB.
std::vector<uint8_t> DecodedFrame(const std::string& path, double seconds)
{
    Pulled frames = Pull("filesrc location=" + path +
                         " ! decodebin ! videoconvert ! video/x-raw,format=RGB ! appsink name=out sync=false");
    const auto at = static_cast<GstClockTime>(seconds * GST_SECOND);
    for (size_t k = frames.times.size(); k-- > 0;) {
        if (frames.times[k] <= at + GST_MSECOND) return frames.buffers[k];
    }
    return {};
}

std::vector<uint8_t> PngPixels(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> rgb;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return rgb;
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) rgb.clear();
    return rgb;
}

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size() || a.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    const double mse = sum / static_cast<double>(a.size());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

std::vector<int16_t> RenderedSound(const std::string& arguments)
{
    EXPECT_EQ(RunTool(kZelk + " render " + kSong + " -o reference.wav " + arguments).status, 0);
    SF_INFO info{};
    SNDFILE* file = sf_open("reference.wav", SFM_READ, &info);
    std::vector<int16_t> samples(static_cast<size_t>(info.frames * info.channels));
    if (file) sf_read_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    return samples;
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An RGB picture with each pixel made factor x factor pixels.
std::vector<uint8_t> Scaled(const std::vector<uint8_t>& rgb, size_t width, size_t factor)
{
    std::vector<uint8_t> scaled;
    const size_t row = width * 3;
    for (size_t start = 0; start + row <= rgb.size(); start += row) {
        std::vector<uint8_t> line;
        for (size_t x = 0; x < width; ++x) {
            for (size_t k = 0; k < factor; ++k) line.insert(line.end(), &rgb[start + 3 * x], &rgb[start + 3 * x + 3]);
        }
        for (size_t k = 0; k < factor; ++k) scaled.insert(scaled.end(), line.begin(), line.end());
    }
    return scaled;
}

// Files left in the working folder other than the song and what is named.
std::vector<std::string> Leftovers(const std::vector<std::string>& expected)
{
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        if (name != "short.zlk" && std::find(expected.begin(), expected.end(), name) == expected.end()) {
            left.push_back(name);
        }
    }
    return left;
}

class VideoTool : public testing::Test {
protected:
    static void SetUpTestSuite() { gst_init(nullptr, nullptr); }
    TempFolder folder;
};

struct Container {
    const char* file;
    const char* video;
    const char* sound;
};

TEST_F(VideoTool, EachContainerHoldsItsStreamsAtTheSizeAndLengthOfTheSong)
{
    const std::string song = ShortSong();
    for (const Container& container :
         {Container{"out.webm", "VP9", "Opus"}, Container{"out.mp4", "H.264", "MPEG-4 AAC"},
          Container{"out.mkv", "VP9", "Free Lossless Audio Codec"}}) {
        SCOPED_TRACE(container.file);
        const ToolResult made = Video(song, std::string("-o ") + container.file + " --size 320x240");
        ASSERT_EQ(made.status, 0) << made.output;
        EXPECT_EQ(made.output, "") << "only errors are written off a terminal";
        const Discovered found = Discover(container.file);
        EXPECT_NE(found.text.find(container.video), std::string::npos) << found.text;
        EXPECT_NE(found.text.find(container.sound), std::string::npos) << found.text;
        EXPECT_EQ(found.width, 320);
        EXPECT_EQ(found.height, 240);
        // 0.96 s to the frame; AAC adds its encoder's priming, 1,024 samples,
        // which GStreamer 1.22's MP4 multiplexer keeps without an edit list.
        const double slack = 1.0 / 60 + (std::string(container.sound) == "MPEG-4 AAC" ? 1024.0 / 44100 : 0);
        EXPECT_NEAR(found.seconds, 0.96, slack) << found.text;
    }
}

// The sound against zelk render's: FLAC sample for sample; Opus and AAC,
// which keep the sound's spectrum but not its every sample, aligned with it
// (the lag of best match; AAC's priming as above), at a signal-to-noise
// ratio of at least 10 dB, and with every 40 ms block within 1.5 dB of its
// level.
TEST_F(VideoTool, TheSoundIsWhatZelkRenderMakes)
{
    struct Case {
        const char* file;
        const char* render;
        int channels;
        int lag;
    };
    for (const Case& test : {Case{"out.mkv", "--stereo", 2, 0}, Case{"out.webm", "--rate 48000", 1, 0},
                             Case{"out.mp4", "--stereo", 2, 1024}}) {
        SCOPED_TRACE(test.file);
        const std::string stereo = test.channels == 2 ? " --stereo" : "";
        const ToolResult made =
            Video(kSong, std::string("-o ") + test.file + " --seconds 3 --size 320x240 --fps 30 --view disk" + stereo);
        ASSERT_EQ(made.status, 0) << made.output;
        const std::vector<int16_t> expected = RenderedSound(std::string("--seconds 3 ") + test.render);
        const std::vector<int16_t> decoded = DecodedSound(test.file, test.channels);
        if (test.lag == 0 && std::string(test.file) == "out.mkv") {
            EXPECT_EQ(decoded, expected);
            continue;
        }
        const auto channels = static_cast<size_t>(test.channels);
        auto error = [&](int lag) {
            double sum = 0;
            for (size_t i = 0; i < expected.size(); i += 7) {
                const size_t j = i + static_cast<size_t>(lag) * channels;
                if (j < decoded.size()) sum += std::pow(decoded[j] - expected[i], 2.0);
            }
            return sum;
        };
        int best = 0;
        for (int lag = 0; lag <= 2048; ++lag) {
            if (error(lag) < error(best)) best = lag;
        }
        EXPECT_EQ(best, test.lag);
        double signal = 0, noise = 0;
        const size_t block = static_cast<size_t>(expected.size() / channels / 75) * channels; // 40 ms
        for (size_t start = 0; start + block <= expected.size(); start += block) {
            double blockSignal = 0, blockDecoded = 0;
            for (size_t i = start; i < start + block; ++i) {
                const size_t j = i + static_cast<size_t>(best) * channels;
                const double d = j < decoded.size() ? decoded[j] : 0;
                blockSignal += double(expected[i]) * expected[i];
                blockDecoded += d * d;
                noise += (d - expected[i]) * (d - expected[i]);
            }
            signal += blockSignal;
            if (blockSignal / static_cast<double>(block) > 100.0 * 100.0) { // above -50 dBFS
                EXPECT_NEAR(10 * std::log10(blockDecoded / blockSignal), 0, 1.5) << "block at " << start;
            }
        }
        EXPECT_GT(10 * std::log10(signal / noise), 10.0);
    }
}

// A decoded frame of each view against the picture zelk video draws for
// the same moment, by the peak signal-to-noise ratio over the RGB values:
// at least 25 dB.  The frames' colours are sampled at half the resolution
// (4:2:0, as players expect): that alone takes the thin coloured lines and
// dithered pixels of these 640 x 360 frames to 28..36 dB.
TEST_F(VideoTool, DecodedFramesAreTheFramesDrawn)
{
    struct Case {
        const char* view;
        const char* file;
    };
    for (const Case& test : {Case{"scopes", "out.webm"}, Case{"scopes", "out.mp4"}, Case{"pattern", "out.webm"},
                             Case{"disk", "out.webm"}}) {
        SCOPED_TRACE(std::string(test.view) + " " + test.file);
        const std::string common = std::string(" --view ") + test.view + " --size 640x360 --fps 30 --seconds 2";
        ASSERT_EQ(Video(kSong, std::string("-o ") + test.file + common).status, 0);
        ASSERT_EQ(Video(kSong, "-o drawn.png --at 1.5" + common).status, 0);
        const std::vector<uint8_t> drawn = PngPixels("drawn.png");
        const std::vector<uint8_t> decoded = DecodedFrame(test.file, 1.5);
        ASSERT_EQ(drawn.size(), 640u * 360 * 3);
        const double psnr = Psnr(drawn, decoded);
        std::printf("%s in %s: PSNR %.1f dB\n", test.view, test.file, psnr);
        EXPECT_GT(psnr, 25.0);
        // A frame of another moment is further off: the match is the moment's.
        EXPECT_LT(Psnr(drawn, DecodedFrame(test.file, 0.5)), psnr);
    }
}

TEST_F(VideoTool, ErrorsSayWhatIsWrongAndLeaveNoFile)
{
    const std::string song = ShortSong();
    std::ofstream("noise.zlk") << "not a song";
    std::ofstream("bad.txt") << "disk \"Bad\"\nsong \"missing.zlk\"\n";
    fs::create_directory("empty-registry");
    // The system's plugins but the one that brings the AAC encoder.
    fs::create_directory("no-libav");
    for (const fs::directory_entry& plugin : fs::directory_iterator(GST_PLUGIN_DIR)) {
        if (plugin.path().filename() != "libgstlibav.so") {
            fs::create_symlink(plugin.path(), "no-libav" / plugin.path().filename());
        }
    }
    const std::string registry = "GST_REGISTRY_1_0=$PWD/registry.bin GST_PLUGIN_PATH_1_0= ";
    struct Case {
        const char* song;
        const char* arguments;
        std::string environment;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"short.zlk", "-o out.avi", "", 2, "must end in .webm, .mp4, .mkv or .png"},
        {"short.zlk", "-o out.webm --view nope", "", 2, "--view wants scopes, pattern or disk"},
        {"short.zlk", "-o out.webm --size 641x360", "", 2, "--size wants"},
        {"short.zlk", "-o out.webm --fps 0", "", 2, "--fps"},
        {"short.zlk", "-o out.webm --audio flac", "", 2, "a .webm file holds Opus sound"},
        {"short.zlk", "-o out.webm --at 1", "", 2, "--at chooses the moment of a picture"},
        {"short.zlk", "-o out.webm --seconds 1 --passes 2", "", 2, "exclude each other"},
        {"short.zlk", "-o out.webm --view pattern --layout rows", "", 2, "--layout draws the scopes"},
        {"short.zlk", "-o out.webm --colours red", "", 2, "--colours wants"},
        {"short.zlk", "-o out.webm --subsong 3", "", 2, "has subsongs 0..0"},
        {"short.zlk", "-o out.png --at 5", "", 2, "--at 5 is past the end"},
        {"short.zlk", "-o out.webm --disk bad.txt", "", 2, "--disk draws a made disk's screen: it needs --view disk"},
        {"short.zlk", "-o out.webm --view disk --disk bad.txt", "", 2, "bad.txt:2: missing.zlk: No such file"},
        {"short.zlk", "-o out.png --view disk --disk noise.zlk", "", 2, "zelk: video: noise.zlk:1:"},
        {"missing.zlk", "-o out.webm", "", 1, "missing.zlk"},
        {"noise.zlk", "-o out.webm", "", 2, "not a playable song"},
        {"short.zlk", "-o no-such-folder/out.webm", "", 2, "cannot write no-such-folder/out.webm"},
        {"short.zlk", "-o out.webm", registry + "GST_PLUGIN_SYSTEM_PATH_1_0=$PWD/empty-registry", 1,
         "apt install gstreamer1.0-plugins-base"},
        {"short.zlk", "-o out.mp4", registry + "GST_PLUGIN_SYSTEM_PATH_1_0=$PWD/no-libav", 1,
         "GStreamer has no avenc_aac (on Debian: apt install gstreamer1.0-libav)"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.song) + " " + test.arguments);
        const ToolResult result = Video(test.song, test.arguments, test.environment);
        EXPECT_EQ(result.status, test.status) << result.output;
        EXPECT_NE(result.output.find(test.says), std::string::npos) << result.output;
        fs::remove("registry.bin");
        EXPECT_EQ(Leftovers({"noise.zlk", "bad.txt", "empty-registry", "no-libav"}), std::vector<std::string>{});
    }
}

// A made disk (ours with F2's title changed) in the disk view: the frame is
// zonatrak-shot's of the same disk at the same moment, scaled, whether the
// disk is given as the made program or as its description; its song, given
// as the source it was made from, shows the disk's own now-playing line.  A
// damaged disk is refused with the reason and no file.
TEST_F(VideoTool, TheDiskViewOfAMadeDiskIsItsOwnScreen)
{
    ASSERT_EQ(RunTool(kZelk + " disk init mine").status, 0);
    std::string description = folder.ReadText("mine/disk.txt");
    const size_t title = description.find("\"CHROME DRIFT\"");
    ASSERT_NE(title, std::string::npos) << description;
    std::ofstream("mine/disk.txt") << description.replace(title, 14, "\"CHANGED\"");
    const ToolResult built = RunTool(kZelk + " disk build mine/disk.txt -o out --only linux");
    ASSERT_EQ(built.status, 0) << built.output;

    // Video frame 60 at 60 a second shows the disk's frame 600 + 60, the
    // main screen's 61st.
    ASSERT_EQ(RunTool(kShot + " --frames 660 --keys 600:F2 --disk out/zonatrak-4 -o shots").status, 0);
    const std::vector<uint8_t> shot = Scaled(PngPixels("shots/frame-660.png"), 320, 2);
    ASSERT_EQ(shot.size(), 640u * 480 * 3);
    ASSERT_EQ(RunTool(kShot + " --frames 660 --keys 600:F2 -o ours").status, 0);
    EXPECT_NE(Scaled(PngPixels("ours/frame-660.png"), 320, 2), shot) << "the changed title shows";
    for (const char* disk : {"out/zonatrak-4", "mine/disk.txt"}) {
        SCOPED_TRACE(disk);
        const ToolResult drawn = Video("mine/songs/2.zsrc", std::string("-o drawn.png --view disk --size 640x480 "
                                                                        "--fps 60 --at 1 --disk ") +
                                                                disk);
        ASSERT_EQ(drawn.status, 0) << drawn.output;
        EXPECT_EQ(PngPixels("drawn.png"), shot);
        fs::remove("drawn.png");
    }

    std::vector<uint8_t> damaged = ReadBytes("out/zonatrak-4");
    damaged[damaged.size() - 100] ^= 0x20;
    std::ofstream("damaged", std::ios::binary)
        .write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
    const ToolResult refused = Video("mine/songs/2.zsrc", "-o out.webm --view disk --disk damaged");
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.output, "zelk: video: damaged: its items have been changed (their checksum does not match)\n");
    EXPECT_FALSE(fs::exists("out.webm"));
}

// Ctrl+C while a long video is being made: the run ends on the signal and
// takes its temporaries with it.
TEST_F(VideoTool, InterruptedLeavesNoFile)
{
    const std::string song = ShortSong();
    const std::vector<std::string> arguments = {kZelk,      "video", song,     "-o",     "out.webm",
                                                "--passes", "100",   "--size", "320x240"};
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, kZelk.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    // Under way once its file is begun (on a loaded machine, give it time).
    bool begun = false;
    for (int wait = 0; wait < 600 && !begun; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
            begun = begun || entry.path().extension() == ".partial";
        }
    }
    ASSERT_TRUE(begun);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(Leftovers({}), std::vector<std::string>{});
}

} // namespace

// Under LeakSanitizer: what GLib and GStreamer keep for the whole process.
extern "C" const char* __lsan_default_suppressions()
{
    // libsrt keeps a little from its start when GStreamer loads the SRT
    // plugin in the process, as it does while it rebuilds its registry.
    return "leak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgstreamer-1.0.so\nleak:libsrt-gnutls.so\n";
}
