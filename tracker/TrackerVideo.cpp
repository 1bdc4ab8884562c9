// Export video's drawing and sound: the song opened five times, once for the
// sound heard and once per voice for the views' stems, as zelk video does.
#include "tracker/TrackerVideo.h"

#include "tracker/TrackerBuffers.h"
#include "video/PatternView.h"
#include "video/ScopeView.h"
#include "zelk/zelk.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// The views' stems play at the disk's own rate whatever the sound's, so
// that a view looks as it does in zelk video's files.
constexpr int32_t kViewRate = ZELK_DEFAULT_SAMPLE_RATE;
// Bounds both a requested length and one measured pass of the song.
constexpr int32_t kLongestSeconds = 3600;

using SongHandle = std::unique_ptr<zelk_song, decltype(&zelk_close)>;

// The running export: one sound instance plus one per voice, how much sound tv_sound has handed
// out so far, the video frame count, one of the two views, and the buffers that frames and sound
// are written into.
struct VideoExport {
    SongHandle sound{nullptr, &zelk_close};
    SongHandle voices[ZELK_VOICES] = {
        {nullptr, &zelk_close}, {nullptr, &zelk_close}, {nullptr, &zelk_close}, {nullptr, &zelk_close}};
    int64_t soundTotal = 0, soundDone = 0;
    int32_t fps = 0;
    int64_t frames = 0;
    std::unique_ptr<SongTimeline> timeline;
    std::unique_ptr<ScopeView> scopes;
    std::unique_ptr<PatternView> pattern;
    std::vector<uint32_t> pixels;
    VideoFrame frame;
    std::vector<int16_t> samples;
};

// Owned here and deleted by tv_end; tv_begin ends any earlier export before it starts.
VideoExport* TheExport = nullptr;

const PixelFont& Font()
{
    static PixelFont font;
    // Loaded once, on the first call; later calls return the same font.
    static const bool loaded = LoadSmallFont(font);
    (void)loaded; // without it the views draw no text, and still draw
    return font;
}

// The song opened and set up as zelk render sets it: one pass, or for a
// length in seconds on for ever.
SongHandle Open(std::string_view bytes, int32_t rate, uint32_t mute, int32_t subsong, bool once, std::string& error)
{
    char reason[256] = "";
    SongHandle song(zelk_open(bytes.data(), bytes.size(), reason, sizeof reason), &zelk_close);
    if (!song) {
        error = reason;
        return song;
    }
    zelk_info info{};
    zelk_get_info(song.get(), &info);
    // Subsongs are counted from 0 in this file, unlike tk_subsong_start.
    if (subsong < 0 || subsong >= info.subsong_count) {
        error = "the song has no subsong " + std::to_string(subsong);
        song.reset();
        return song;
    }
    // The calls stop at the first failure; any failure closes the song and leaves a generic
    // reason.
    const bool set = zelk_set_sample_rate(song.get(), rate) == ZELK_OK && zelk_set_channels(song.get(), 1) == ZELK_OK &&
                     zelk_set_mute_mask(song.get(), mute) == ZELK_OK &&
                     zelk_set_passes(song.get(), once ? 1 : 0) == ZELK_OK &&
                     zelk_restart(song.get(), subsong) == ZELK_OK;
    if (!set) {
        error = "the player cannot set the song up";
        song.reset();
    }
    return song;
}

// Its length at rate: seconds in whole 40 ms blocks, else one pass as measured.
int64_t LengthAt(const zelk_song* song, int32_t rate, int32_t subsong, double seconds)
{
    if (seconds > 0) {
        // One block is 2/50 of a second of frames, 1764 at 44100. Ten seconds gives ceil(250 −
        // 1e-9) = 250 blocks, or 441000 frames; the small bias keeps float error from adding a
        // block.
        const int64_t block = int64_t{rate} * 2 / 50;
        return static_cast<int64_t>(std::ceil(seconds * 25 - 1e-9)) * block;
    }
    zelk_length length{};
    if (zelk_measure(song, subsong, 1, &length) != ZELK_OK) return -1;
    return length.frames;
}

std::string TitleOf(const zelk_song* song)
{
    const char* name = zelk_song_name(song);
    // A null or empty name both become Untitled.
    return name && *name ? name : "Untitled";
}

int32_t Refuse(const std::string& reason)
{
    // Ends whatever export is current and returns 0, so tv_begin answers no frames; a half-built
    // one is freed by its unique_ptr.
    tv_end();
    Say(reason);
    return 0;
}

} // namespace

int32_t tv_begin(int32_t size, int32_t view, int32_t width, int32_t height, int32_t fps, int32_t subsong,
                 double seconds)
{
    tv_end();
    if (view != kVideoScopes && view != kVideoPattern) return Refuse("no such view");
    if (width < 64 || height < 64 || width > 3840 || height > 2160 || width % 2 || height % 2) {
        return Refuse("the size must be even, from 64 x 64 to 3840 x 2160");
    }
    if (fps < 1 || fps > 120) return Refuse("the frame rate must be 1 to 120");
    // Written as a negation so that a NaN length is refused as well.
    if (!(seconds >= 0 && seconds <= kLongestSeconds)) return Refuse("a video lasts at most an hour");
    const std::string_view bytes = InputText(size);
    // A length of 0 plays one pass; any other length plays on, cut by LengthAt.
    const bool once = seconds == 0;

    auto video = std::make_unique<VideoExport>();
    std::string error;
    video->sound = Open(bytes, kVideoSoundRate, 0, subsong, once, error);
    if (!video->sound) return Refuse(error);
    zelk_song* voiceSongs[ZELK_VOICES];
    for (int32_t v = 0; v < ZELK_VOICES; ++v) {
        // Every voice but v is muted: for voice 2, 15 & ~4 = 11, which leaves only voice 2
        // sounding in that stem.
        video->voices[v] = Open(bytes, kViewRate, 15u & ~(1u << v), subsong, once, error);
        if (!video->voices[v]) return Refuse(error);
        voiceSongs[v] = video->voices[v].get();
    }
    video->soundTotal = LengthAt(video->sound.get(), kVideoSoundRate, subsong, seconds);
    const int64_t viewTotal = LengthAt(voiceSongs[0], kViewRate, subsong, seconds);
    if (video->soundTotal <= 0 || viewTotal <= 0) return Refuse("the song's length cannot be measured");
    if (video->soundTotal > int64_t{kLongestSeconds} * kVideoSoundRate) {
        return Refuse("one pass of the song lasts more than an hour: give the video a length");
    }
    video->fps = fps;
    // Rounds up, so a sound length one frame past a whole video frame adds a frame. 441000 frames
    // at 44100 and 30 fps give 300 frames; 441001 give 301.
    video->frames = (video->soundTotal * fps + kVideoSoundRate - 1) / kVideoSoundRate;
    video->timeline = std::make_unique<SongTimeline>(voiceSongs, kViewRate, viewTotal);
    const std::string title = TitleOf(video->sound.get());
    const ScopeStyle style;
    if (view == kVideoScopes) video->scopes = std::make_unique<ScopeView>(width, height, Font(), style, title);
    else video->pattern = std::make_unique<PatternView>(width, height, Font(), style.background, title);
    video->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    video->frame = {video->pixels.data(), width, height, width};
    video->samples.assign(kVideoSoundRate, 0);
    // Published only once every step has succeeded; until then each early return frees the partial
    // export.
    TheExport = video.release();
    Say("");
    return static_cast<int32_t>(TheExport->frames);
}

double tv_sound_frames()
{
    return TheExport ? static_cast<double>(TheExport->soundTotal) : 0;
}

int32_t tv_sound_rate()
{
    return kVideoSoundRate;
}

int32_t tv_sound_channels()
{
    return kVideoSoundChannels;
}

const uint8_t* tv_frame(int32_t index)
{
    VideoExport* video = TheExport;
    if (!video || index < 0 || index >= video->frames) return nullptr;
    SongTimeline& timeline = *video->timeline;
    // The view time is clamped to the timeline's last frame, so the final video frame never asks
    // for sound past the end.
    const int64_t at = std::min(int64_t{index} * kViewRate / video->fps, std::max<int64_t>(timeline.Total() - 1, 0));
    // Renders ahead by the scopes' lookahead, or by one frame for the pattern view.
    timeline.RenderUntil(at + (video->scopes ? video->scopes->Lookahead(kViewRate) : 1));
    if (video->scopes) video->scopes->Draw(video->frame, timeline, at, 1.0);
    if (video->pattern) video->pattern->Draw(video->frame, timeline, at);
    return reinterpret_cast<const uint8_t*>(video->pixels.data());
}

int32_t tv_sound(int32_t frames)
{
    VideoExport* video = TheExport;
    if (!video || frames < 1 || frames > kVideoSoundRate) return Say("");
    // Never more than the measured total; at the end each call says nothing and returns.
    const auto want = static_cast<int32_t>(std::min<int64_t>(frames, video->soundTotal - video->soundDone));
    if (want <= 0) return Say("");
    int16_t* samples = video->samples.data();
    int32_t got = 0;
    // Rendering may give fewer frames than asked, so it repeats until the request is filled or the
    // song stops.
    while (got < want) {
        const int rendered = zelk_render_s16(video->sound.get(), samples + got, want - got);
        if (rendered <= 0) break;
        got += rendered;
    }
    // The song ended before its measured length: silence keeps the sound as
    // long as the video.
    std::fill(samples + got, samples + want, int16_t{0});
    // Advanced by the full request, padding included, so the sound's total matches soundTotal.
    video->soundDone += want;
    return SayBytes(samples, static_cast<size_t>(want) * sizeof(int16_t));
}

void tv_end()
{
    // Deleting null does nothing, so this is callable with no export running.
    delete TheExport;
    TheExport = nullptr;
}
