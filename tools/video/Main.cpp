// zelk-video: the program behind `zelk video` (tools/zelk/Video.cpp runs
// it), apart from zelk so that GStreamer, the encoders and the disk's
// pictures come only with it.  One thread draws and pushes; GStreamer's
// threads convert, encode and write.
#include "app/Texts.h"
#include "data/DiskItems.h"
#include "data/FailureReport.h"
#include "tools/AtomicFile.h"
#include "tools/DiskFiles.h"
#include "tools/TemporaryFile.h"
#include "tools/video/DiskView.h"
#include "tools/video/FramePng.h"
#include "tools/video/ProgressBar.h"
#include "tools/video/VideoEncoder.h"
#include "tools/video/VideoOptions.h"
#include "tools/zelk/SongInput.h"
#include "video/PatternView.h"
#include "video/ScopeView.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

ReportAnswer WarnAndGoOn(const char* boxText)
{
    std::fprintf(stderr, "zelk: video: warning: %s\n", boxText);
    return ReportAnswer::Ignore;
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "zelk: video: %s\n", message.c_str());
    return 1;
}

// An output that cannot be written is refused as a bad argument is.
constexpr int kCannotWrite = 2;

int CannotWrite(const std::string& path, const std::string& reason)
{
    std::fprintf(stderr, "zelk: video: cannot write %s: %s\n", path.c_str(), reason.c_str());
    return kCannotWrite;
}

// The sound heard in the file, and the view drawn for each frame from the
// song's stems.  The stems play at the disk's own rate whatever the file's,
// so that a view looks the same in every file and in a picture.
class VideoMaker {
public:
    static constexpr int32_t kViewRate = ZELK_DEFAULT_SAMPLE_RATE;

    VideoMaker(const VideoOptions& options, const std::vector<uint8_t>& bytes, std::string title)
        : options(options), title(std::move(title)),
          soundBlock(static_cast<size_t>(options.render.rate * 2 / 50) * static_cast<size_t>(options.render.channels))
    {
        sound = Open(bytes, options.render, 0);
        soundTotal = LengthAt(sound.get(), options.render.rate);
        RenderSetup voiceSetup = options.render;
        voiceSetup.rate = kViewRate;
        voiceSetup.channels = 1;
        zelk_song* voiceSongs[ZELK_VOICES];
        for (int32_t v = 0; v < ZELK_VOICES; ++v) {
            voices[v] = Open(bytes, voiceSetup, 15u & ~(1u << v));
            voiceSongs[v] = voices[v].get();
        }
        if (!Ready()) return;
        timeline = std::make_unique<SongTimeline>(voiceSongs, kViewRate, LengthAt(voices[0].get(), kViewRate));
        const int32_t width = options.encoder.width, height = options.encoder.height;
        switch (options.view) {
        case VideoView::Scopes:
            scopes = std::make_unique<ScopeView>(width, height, font, options.scopes, this->title);
            break;
        case VideoView::Pattern:
            pattern = std::make_unique<PatternView>(width, height, font, options.scopes.background, this->title);
            break;
        case VideoView::Disk: disk = std::make_unique<DiskView>(width, height, bytes, this->title); break;
        }
        if (options.view != VideoView::Disk && !LoadSmallFont(font)) {
            std::fprintf(stderr, "zelk: video: warning: the font is missing: the views show no text\n");
        }
    }

    bool Ready() const
    {
        for (const ZelkSongHandle& voice : voices) {
            if (!voice) return false;
        }
        return sound && soundTotal >= 0;
    }
    int64_t SoundFrames() const { return soundTotal; }
    // Frames of the video: the sound's length, to the frame.
    int64_t Frames() const
    {
        const int32_t fps = options.encoder.fps, rate = options.render.rate;
        return (soundTotal * fps + rate - 1) / rate;
    }

    // Renders the sound as far as frame `index` needs, faded, into push.  The
    // sound runs two seconds ahead of the frames: a multiplexer waiting for
    // sound to go with the frames it holds would otherwise wait on this
    // thread, blocked on a full queue of frames.
    template <typename Push>
    bool RenderSoundFor(int64_t index, Push push)
    {
        const int32_t rate = options.render.rate, channels = options.render.channels;
        const int64_t until = std::min(soundTotal, index * rate / options.encoder.fps + int64_t{2} * rate);
        const int64_t fadeFrames = std::llround(options.fade * rate);
        const auto blockLength = static_cast<int32_t>(soundBlock.size() / static_cast<size_t>(channels));
        while (soundDone < until) {
            const auto want = static_cast<int32_t>(std::min<int64_t>(blockLength, until - soundDone));
            const int got = zelk_render_s16(sound.get(), soundBlock.data(), want);
            if (got <= 0) return true; // the song ended: the rest is silence in the video
            Fade(soundBlock.data(), got, channels, soundDone, soundTotal, fadeFrames);
            if (!push(soundBlock.data(), got, soundDone)) return false;
            soundDone += got;
        }
        return true;
    }

    void Draw(const VideoFrame& frame, int64_t index)
    {
        const int64_t total = timeline->Total();
        const int64_t at = std::min(index * kViewRate / options.encoder.fps, std::max<int64_t>(total - 1, 0));
        timeline->RenderUntil(at + (scopes ? scopes->Lookahead(kViewRate) : 1));
        const int64_t fadeFrames = std::llround(options.fade * kViewRate);
        if (scopes) scopes->Draw(frame, *timeline, at, fadeFrames > 0 ? FadeGain(at, total, fadeFrames) : 1.0);
        if (pattern) pattern->Draw(frame, *timeline, at);
        if (disk) disk->Draw(frame, index, options.encoder.fps);
    }

private:
    static ZelkSongHandle Open(const std::vector<uint8_t>& bytes, const RenderSetup& setup, uint32_t mute)
    {
        ZelkSongHandle song(zelk_open(bytes.data(), bytes.size(), nullptr, 0), &zelk_close);
        if (song && !SetUpRender(song.get(), setup, mute)) song.reset();
        return song;
    }
    // The frames the song lasts at a rate: --seconds in whole 40 ms blocks,
    // else the passes as measured; -1 when it cannot be measured.
    int64_t LengthAt(const zelk_song* song, int32_t rate) const
    {
        if (!song) return -1;
        if (options.seconds > 0) return FramesOfSeconds(options.seconds, rate);
        zelk_length length{};
        if (zelk_measure(song, options.render.subsong, options.render.passes, &length) != ZELK_OK) return -1;
        return length.frames;
    }

    const VideoOptions& options;
    std::string title;
    ZelkSongHandle sound{nullptr, &zelk_close};
    int64_t soundTotal = -1;
    int64_t soundDone = 0;
    std::vector<int16_t> soundBlock;
    ZelkSongHandle voices[ZELK_VOICES] = {
        {nullptr, &zelk_close}, {nullptr, &zelk_close}, {nullptr, &zelk_close}, {nullptr, &zelk_close}};
    std::unique_ptr<SongTimeline> timeline;
    PixelFont font;
    std::unique_ptr<ScopeView> scopes;
    std::unique_ptr<PatternView> pattern;
    std::unique_ptr<DiskView> disk;
};

int WritePicture(VideoMaker& maker, const VideoOptions& options)
{
    const auto index = static_cast<int64_t>(std::floor(options.at * options.encoder.fps));
    if (index >= maker.Frames()) {
        char message[96];
        std::snprintf(message, sizeof message, "--at %g is past the end: the video lasts %.2f s", options.at,
                      static_cast<double>(maker.SoundFrames()) / options.render.rate);
        return RefuseVideo(message);
    }
    FramePixels picture(options.encoder.width, options.encoder.height);
    // The disk's scene runs frame by frame from the start, as in the video.
    maker.Draw(picture.frame, index);
    std::vector<uint8_t> png;
    std::string error;
    if (!EncodeFramePng(picture.frame, png, error)) return Fail("cannot encode " + options.outPath + ": " + error);
    if (!WriteFileAtomically(options.outPath, png.data(), png.size())) return kCannotWrite;
    return 0;
}

// The temporaries of one video: the file being written and, for MP4, the
// multiplexer's scratch file.  Both go unless the file is put in place.
struct VideoFiles {
    std::string target, temporary, scratch;
    ~VideoFiles()
    {
        for (const std::string& name : {temporary, scratch}) {
            if (name.empty()) continue;
            std::remove(name.c_str());
            ForgetTemporary(name);
        }
    }
};

int WriteVideo(VideoMaker& maker, const VideoOptions& options)
{
    std::string error;
    if (!StartGStreamer(error)) return Fail(error);
    const std::string missing = MissingElements(options.encoder);
    if (!missing.empty()) return Fail("cannot write " + options.outPath + ": " + missing);

    VideoFiles files;
    files.target = ReplacedFile(options.outPath);
    files.temporary = CreateTemporaryBeside(files.target);
    if (!files.temporary.empty() && options.encoder.container == VideoContainer::Mp4) {
        files.scratch = CreateTemporaryBeside(files.target);
    }
    if (files.temporary.empty() || (options.encoder.container == VideoContainer::Mp4 && files.scratch.empty())) {
        return CannotWrite(options.outPath, std::strerror(errno));
    }
    VideoEncoder encoder;
    if (!encoder.Open(files.temporary, files.scratch, options.encoder, error)) {
        return Fail("cannot write " + options.outPath + ": " + error);
    }
    auto push = [&](const int16_t* samples, int32_t frames, int64_t first) {
        return encoder.PushSound(samples, frames, first, error);
    };
    const int64_t frames = maker.Frames();
    const int32_t fps = options.encoder.fps;
    const uint64_t soundEnd = gst_util_uint64_scale(static_cast<guint64>(maker.SoundFrames()), GST_SECOND,
                                                    static_cast<guint64>(options.render.rate));
    ProgressBar progress(static_cast<double>(frames) / fps);
    auto failed = [&](const std::string& message) {
        progress.Clear();
        return Fail(message);
    };
    for (int64_t n = 0; n < frames; ++n) {
        VideoFrame frame;
        if (!maker.RenderSoundFor(n, push) || !encoder.BeginFrame(frame, error)) return failed(error);
        maker.Draw(frame, n);
        // The last frame ends with the sound.
        const uint64_t end = std::min(gst_util_uint64_scale(static_cast<guint64>(n + 1), GST_SECOND, fps), soundEnd);
        if (!encoder.PushFrame(n, end, error)) return failed(error);
        progress.Show(static_cast<double>(n + 1) / fps);
    }
    if (!maker.RenderSoundFor(frames + options.encoder.fps, push) || !encoder.Finish(error)) return failed(error);
    progress.Clear();
    if (std::rename(files.temporary.c_str(), files.target.c_str()) != 0) {
        return CannotWrite(options.outPath, std::strerror(errno));
    }
    ForgetTemporary(files.temporary);
    files.temporary.clear();
    return 0;
}

// Makes the disk view show a made disk: its items take the place of ours
// before the scene loads them.  A disk that cannot be used is refused as a
// bad option is, with every reason.
int UseMadeDisk(const std::string& path)
{
    std::vector<uint8_t> trailer;
    std::string problems;
    if (DiskItemsFromFile(path, trailer, problems) && UseDiskItems(trailer.data(), trailer.size(), problems)) {
        LoadTexts();
        return 0;
    }
    size_t start = 0;
    while (start < problems.size()) {
        const size_t end = std::min(problems.find('\n', start), problems.size());
        std::fprintf(stderr, "zelk: video: %.*s\n", static_cast<int>(end - start), problems.c_str() + start);
        start = end + 1;
    }
    return 2;
}

// The title to show: --title, else the song's name, else the file's.
std::string TitleOf(const VideoOptions& options, const zelk_song* song)
{
    if (!options.title.empty()) return options.title;
    const char* name = zelk_song_name(song);
    if (name && *name) return name;
    return std::filesystem::path(options.songPath).stem().string();
}

} // namespace

// Under LeakSanitizer (the sanitizer builds): GLib and GStreamer keep what
// they allocate once a process, at loading and in their type system, to the
// end; what this program allocates is still checked.
extern "C" const char* __lsan_default_suppressions()
{
    // libsrt keeps a little from its start when GStreamer loads the SRT
    // plugin in the process, as it does while it rebuilds its registry.
    return "leak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgstreamer-1.0.so\nleak:libsrt-gnutls.so\n";
}

// The suppressions used are not reported: off a terminal the program writes
// nothing but errors.
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}

int main(int argc, char** argv)
{
    VideoOptions options;
    if (const std::optional<int> status = ReadVideoOptions(argc - 1, argv + 1, options)) return *status;
    SetReportPrompt(&WarnAndGoOn);
    if (!options.diskPath.empty()) {
        if (const int status = UseMadeDisk(options.diskPath)) return status;
    }

    std::vector<uint8_t> bytes;
    ZelkSongHandle song = ReadAndOpenSong(options.songPath, SongSources::Compiled, bytes);
    // A song read but refused by the player is a bad argument; one that
    // cannot be read is a failed run.
    if (!song) return bytes.empty() ? 1 : 2;
    zelk_info info{};
    zelk_get_info(song.get(), &info);
    if (options.render.subsong >= info.subsong_count) {
        return RefuseVideo(options.songPath + " has subsongs 0.." + std::to_string(info.subsong_count - 1) + ", not " +
                           std::to_string(options.render.subsong));
    }
    options.encoder.title = TitleOf(options, song.get());

    VideoMaker maker(options, bytes, options.encoder.title);
    if (!maker.Ready()) return Fail("libzelk could not set " + options.songPath + " up");
    const int32_t rate = options.render.rate;
    if (std::llround(options.fade * rate) > maker.SoundFrames()) {
        char message[96];
        std::snprintf(message, sizeof message, "--fade %g is longer than the video, which lasts %.2f s", options.fade,
                      static_cast<double>(maker.SoundFrames()) / rate);
        return RefuseVideo(message);
    }
    if (maker.Frames() <= 0) return Fail(options.songPath + " gives no sound to make a video of");
    return options.picture ? WritePicture(maker, options) : WriteVideo(maker, options);
}
