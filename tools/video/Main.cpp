// zelk-video: the program behind `zelk video` (tools/zelk/Video.cpp runs
// it), apart from zelk so that GStreamer, the encoders and the disk's
// pictures come only with it.  One thread draws and pushes; GStreamer's
// threads convert, encode and write.
#include "data/FailureReport.h"
#include "tools/AtomicFile.h"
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

// The song, its stems and the view drawn for each frame.
class VideoMaker {
public:
    VideoMaker(const VideoOptions& options, const std::vector<uint8_t>& bytes, int64_t total, std::string title)
        : options(options), title(std::move(title))
    {
        const RenderSetup& render = options.render;
        RenderSetup voiceSetup = render;
        voiceSetup.channels = 1;
        zelk_song* voiceSongs[ZELK_VOICES];
        for (int32_t v = 0; v < ZELK_VOICES; ++v) {
            voices[v] = Open(bytes, voiceSetup, 15u & ~(1u << v));
            voiceSongs[v] = voices[v].get();
        }
        mix = Open(bytes, render, 0);
        timeline = std::make_unique<SongTimeline>(mix.get(), voiceSongs, render.rate, render.channels, total);
        fadeFrames = std::llround(options.fade * render.rate);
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
        if (options.view != VideoView::Disk && !LoadSmallFont(font))
            std::fprintf(stderr, "zelk: video: warning: no font\n");
    }

    bool Ready() const
    {
        for (const ZelkSongHandle& voice : voices) {
            if (!voice) return false;
        }
        return mix != nullptr;
    }
    int64_t Total() const { return timeline->Total(); }
    // Frames of the video: the sound's length, to the frame.
    int64_t Frames() const
    {
        const int32_t fps = options.encoder.fps, rate = options.render.rate;
        return (timeline->Total() * fps + rate - 1) / rate;
    }
    int64_t MomentOf(int64_t index) const { return index * options.render.rate / options.encoder.fps; }

    // Renders the sound that frame `index` needs, handing each block to sound.
    template <typename Sound>
    bool RenderFor(int64_t index, Sound sound)
    {
        const int64_t need = std::min(timeline->Total(), MomentOf(index) + Lookahead());
        while (timeline->Rendered() < need) {
            const int64_t first = timeline->Rendered();
            const int32_t frames = timeline->RenderBlock();
            if (frames <= 0) break;
            Fade(timeline->BlockSound(), frames, options.render.channels, first, timeline->Total(), fadeFrames);
            if (!sound(timeline->BlockSound(), frames, first)) return false;
        }
        return true;
    }
    template <typename Sound>
    bool RenderRest(Sound sound)
    {
        return RenderFor(Frames() + options.encoder.fps, sound);
    }

    void Draw(const VideoFrame& frame, int64_t index)
    {
        const int64_t at = std::min(MomentOf(index), std::max<int64_t>(timeline->Total() - 1, 0));
        if (scopes) scopes->Draw(frame, *timeline, at, fadeFrames > 0 ? FadeGain(at, Total(), fadeFrames) : 1.0);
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
    // The sound runs two seconds ahead of the frames: a multiplexer waiting
    // for sound to go with the frames it holds would otherwise wait on this
    // thread, blocked on a full queue of frames.  (The views need less.)
    int64_t Lookahead() const
    {
        const int64_t sound = int64_t{2} * options.render.rate;
        return scopes ? std::max<int64_t>(sound, scopes->Lookahead(options.render.rate)) : sound;
    }

    const VideoOptions& options;
    std::string title;
    ZelkSongHandle mix{nullptr, &zelk_close};
    ZelkSongHandle voices[ZELK_VOICES] = {
        {nullptr, &zelk_close}, {nullptr, &zelk_close}, {nullptr, &zelk_close}, {nullptr, &zelk_close}};
    std::unique_ptr<SongTimeline> timeline;
    int64_t fadeFrames = 0;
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
                      static_cast<double>(maker.Total()) / options.render.rate);
        return RefuseVideo(message);
    }
    auto ignore = [](const int16_t*, int32_t, int64_t) { return true; };
    for (int64_t n = 0; n <= index; ++n) maker.RenderFor(n, ignore);
    FramePixels picture(options.encoder.width, options.encoder.height);
    // The disk's scene runs frame by frame from the start, as in the video.
    maker.Draw(picture.frame, index);
    std::vector<uint8_t> png;
    std::string error;
    if (!EncodeFramePng(picture.frame, png, error)) return Fail("cannot encode " + options.outPath + ": " + error);
    if (!WriteFileAtomically(options.outPath, png.data(), png.size())) return 1;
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
        return Fail("cannot write " + options.outPath + ": " + std::strerror(errno));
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
    const uint64_t soundEnd = gst_util_uint64_scale(static_cast<guint64>(maker.Total()), GST_SECOND,
                                                    static_cast<guint64>(options.render.rate));
    ProgressBar progress(static_cast<double>(frames) / fps);
    for (int64_t n = 0; n < frames; ++n) {
        VideoFrame frame;
        if (!maker.RenderFor(n, push) || !encoder.BeginFrame(frame, error)) return Fail(error);
        maker.Draw(frame, n);
        // The last frame ends with the sound.
        const uint64_t end = std::min(gst_util_uint64_scale(static_cast<guint64>(n + 1), GST_SECOND, fps), soundEnd);
        if (!encoder.PushFrame(n, end, error)) return Fail(error);
        progress.Show(static_cast<double>(n + 1) / fps);
    }
    if (!maker.RenderRest(push) || !encoder.Finish(error)) return Fail(error);
    progress.Clear();
    if (std::rename(files.temporary.c_str(), files.target.c_str()) != 0) {
        return Fail("cannot write " + options.outPath + ": " + std::strerror(errno));
    }
    ForgetTemporary(files.temporary);
    files.temporary.clear();
    return 0;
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

int main(int argc, char** argv)
{
    VideoOptions options;
    if (const std::optional<int> status = ReadVideoOptions(argc - 1, argv + 1, options)) return *status;
    SetReportPrompt(&WarnAndGoOn);

    std::vector<uint8_t> bytes;
    if (!ReadSongOrSource(options.songPath, bytes)) return 1;
    ZelkSongHandle song = OpenSong(options.songPath, bytes);
    if (!song) return 1;
    zelk_info info{};
    zelk_get_info(song.get(), &info);
    if (options.render.subsong >= info.subsong_count) {
        return RefuseVideo(options.songPath + " has subsongs 0.." + std::to_string(info.subsong_count - 1) + ", not " +
                           std::to_string(options.render.subsong));
    }
    const int32_t rate = options.render.rate;
    int64_t total = 0;
    if (options.seconds > 0) {
        total = FramesOfSeconds(options.seconds, rate);
    } else {
        zelk_length length{};
        zelk_set_sample_rate(song.get(), rate);
        if (zelk_measure(song.get(), options.render.subsong, options.render.passes, &length) != ZELK_OK) {
            return Fail("cannot measure " + options.songPath);
        }
        total = length.frames;
    }
    if (std::llround(options.fade * rate) > total) {
        char message[96];
        std::snprintf(message, sizeof message, "--fade %g is longer than the video, which lasts %.2f s", options.fade,
                      static_cast<double>(total) / rate);
        return RefuseVideo(message);
    }
    options.encoder.title = TitleOf(options, song.get());

    VideoMaker maker(options, bytes, total, options.encoder.title);
    if (!maker.Ready()) return Fail("libzelk could not set the song up");
    if (maker.Frames() <= 0) return Fail(options.songPath + " gives no sound to make a video of");
    return options.picture ? WritePicture(maker, options) : WriteVideo(maker, options);
}
