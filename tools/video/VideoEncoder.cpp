// The pipeline, for a WebM file (VP9 and Opus; MP4 and Matroska alike):
//   appsrc (BGRx) ! videoconvert ! I420, BT.709 ! queue ! vp9enc ! webmmux ! filesink
//   appsrc (S16LE) ! audioconvert ! opusenc ! webmmux
// The sources' threads convert, the queue's encodes: three threads with the
// caller's, who draws.  Frames come from a pool, so they are made only
// until the first ones come back.
#include "tools/video/VideoEncoder.h"

#include "tools/video/H264Encoder.h"

#include <gst/app/gstappsrc.h>
#include <gst/video/video.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// The Debian packages of the elements used.
struct ElementPackage {
    const char* element;
    const char* package;
};
// MissingElements looks each missing element up here by its exact name; an element not listed is
// reported as coming from an unknown package.
constexpr ElementPackage kPackages[] = {
    {"appsrc", "gstreamer1.0-plugins-base"},
    {"videoconvert", "gstreamer1.0-plugins-base"},
    {"audioconvert", "gstreamer1.0-plugins-base"},
    {"opusenc", "gstreamer1.0-plugins-base"},
    {"capsfilter", "libgstreamer1.0-0"},
    {"queue", "libgstreamer1.0-0"},
    {"filesink", "libgstreamer1.0-0"},
    {"vp9enc", "gstreamer1.0-plugins-good"},
    {"flacenc", "gstreamer1.0-plugins-good"},
    {"webmmux", "gstreamer1.0-plugins-good"},
    {"matroskamux", "gstreamer1.0-plugins-good"},
    {"mp4mux", "gstreamer1.0-plugins-good"},
    {"avenc_aac", "gstreamer1.0-libav"},
};

// Only MP4 takes the H.264 element that StartGStreamer registers; WebM and Matroska both take VP9.
const char* VideoEncoderOf(VideoContainer container)
{
    return container == VideoContainer::Mp4 ? kH264EncoderName : "vp9enc";
}

const char* SoundEncoderOf(SoundCodec codec)
{
    switch (codec) {
    case SoundCodec::Opus: return "opusenc";
    case SoundCodec::Aac: return "avenc_aac";
    case SoundCodec::Flac: return "flacenc";
    }
    // Reached only for a value outside the enumeration.
    return "";
}

const char* MuxerOf(VideoContainer container)
{
    switch (container) {
    case VideoContainer::WebM: return "webmmux";
    case VideoContainer::Mp4: return "mp4mux";
    case VideoContainer::Matroska: return "matroskamux";
    }
    return "";
}

// These are the factories Open makes, in the same roles, so MissingElements checks exactly the
// names Open would fail on.
std::vector<const char*> ElementsOf(const EncoderSettings& settings)
{
    return {"appsrc",
            "videoconvert",
            "capsfilter",
            "queue",
            VideoEncoderOf(settings.container),
            "audioconvert",
            SoundEncoderOf(settings.sound),
            MuxerOf(settings.container),
            "filesink"};
}

// The settings the encoders get: quality led, on every core.
void SetUpEncoders(GstElement* video, GstElement* sound, const EncoderSettings& settings)
{
    // hardware_concurrency may report 0 when it cannot tell, so the count is clamped to 1..16.
    const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
    // Only the VP9 encoder gets properties here; the H.264 element used for MP4 gets none. The
    // target bitrate is 0.15 bits per pixel per frame: 1920·1080·60·0.15 ≈ 18.7 Mbit/s, capped at
    // 2e9 to fit the int. keyframe-max-dist is 2·fps, so 120 frames at 60 fps.
    if (settings.container != VideoContainer::Mp4) {
        // Constrained quality at the real-time speeds, columns of tiles
        // coded in parallel, a picture to start from every two seconds.
        g_object_set(video, "deadline", G_GINT64_CONSTANT(1), "cpu-used", 8, "threads", threads, "row-mt", TRUE,
                     "tile-columns", 2, "end-usage", 2 /* cq */, "cq-level", 30, "target-bitrate",
                     static_cast<int>(std::min(0.15 * settings.width * settings.height * settings.fps, 2e9)),
                     "lag-in-frames", 0, "keyframe-max-dist", 2 * settings.fps, nullptr);
    }
    // Rates at which chip tones keep their edges.
    const bool mono = settings.channels == 1;
    // Mono gets the lower rate of each pair; FLAC gets no bitrate at all.
    if (settings.sound == SoundCodec::Opus) g_object_set(sound, "bitrate", mono ? 96000 : 160000, nullptr);
    if (settings.sound == SoundCodec::Aac) g_object_set(sound, "bitrate", mono ? 128000 : 192000, nullptr);
}

// BGRx is 4 bytes a pixel, which frameBytes in Open and the frame stride in BeginFrame both rely
// on.
GstCaps* FrameCaps(const EncoderSettings& settings)
{
    return gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT, settings.width,
                               "height", G_TYPE_INT, settings.height, "framerate", GST_TYPE_FRACTION, settings.fps, 1,
                               nullptr);
}

GstCaps* SoundCaps(const EncoderSettings& settings)
{
    return gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout", G_TYPE_STRING, "interleaved",
                               "rate", G_TYPE_INT, settings.rate, "channels", G_TYPE_INT, settings.channels, nullptr);
}

// The pool's buffers are exactly size bytes, with a minimum of two and no maximum (0). On a null
// return either the config or the activation failed, and the pool has already been released.
GstBufferPool* MakePool(GstCaps* caps, guint size)
{
    GstBufferPool* pool = gst_buffer_pool_new();
    GstStructure* config = gst_buffer_pool_get_config(pool);
    gst_buffer_pool_config_set_params(config, caps, size, 2, 0);
    if (!gst_buffer_pool_set_config(pool, config) || !gst_buffer_pool_set_active(pool, TRUE)) {
        gst_object_unref(pool);
        return nullptr;
    }
    return pool;
}

// The text names the element that posted the error, then its message; the debug string is freed
// unread.
std::string ErrorText(GstMessage* message)
{
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    std::string text =
        std::string(GST_OBJECT_NAME(GST_MESSAGE_SRC(message))) + ": " + (error ? error->message : "an error");
    g_clear_error(&error);
    g_free(debug);
    return text;
}

} // namespace

// This must succeed before MissingElements or Open, since both look up element factories, and MP4
// also needs the registered H.264 encoder.
bool StartGStreamer(std::string& error)
{
    GError* failure = nullptr;
    if (!gst_init_check(nullptr, nullptr, &failure)) {
        error = std::string("GStreamer cannot start: ") + (failure ? failure->message : "no reason given");
        g_clear_error(&failure);
        return false;
    }
    if (!RegisterH264Encoder()) {
        error = "GStreamer did not take the H.264 encoder";
        return false;
    }
    return true;
}

// Each missing element is named once, in order, and each package is asked for once: missing vp9enc
// and webmmux gives "GStreamer has no vp9enc, webmmux (on Debian: apt install
// gstreamer1.0-plugins-good)".
std::string MissingElements(const EncoderSettings& settings)
{
    std::string missing;
    std::vector<const char*> packages;
    for (const char* element : ElementsOf(settings)) {
        GstElementFactory* factory = gst_element_factory_find(element);
        if (factory) {
            gst_object_unref(factory);
            continue;
        }
        const char* package = "an unknown package";
        for (const ElementPackage& known : kPackages) {
            if (std::string_view(known.element) == element) package = known.package;
        }
        missing += std::string(missing.empty() ? "" : ", ") + element;
        // Packages are compared by their text through string_view, not by pointer, so the fallback
        // text also appears only once.
        if (std::find(packages.begin(), packages.end(), std::string_view(package)) == packages.end()) {
            packages.push_back(package);
        }
    }
    // An empty string means nothing is missing.
    if (missing.empty()) return missing;
    std::string names;
    for (const char* package : packages) names += std::string(names.empty() ? "" : " ") + package;
    return "GStreamer has no " + missing + " (on Debian: apt install " + names + ")";
}

// Each member may still be null after an Open that failed part way, so each one is checked before
// it is released.
VideoEncoder::~VideoEncoder()
{
    if (drawing) {
        gst_buffer_unmap(drawing, &drawingMap);
        gst_buffer_unref(drawing);
    }
    if (pipeline) {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
    for (GstBufferPool* pool : {framePool, soundPool}) {
        if (!pool) continue;
        gst_buffer_pool_set_active(pool, FALSE);
        gst_object_unref(pool);
    }
}

// On any failure this returns false with error set and leaves whatever was made for the destructor
// to release.
bool VideoEncoder::Open(const std::string& path, const std::string& scratch, const EncoderSettings& wanted,
                        std::string& error)
{
    settings = wanted;
    pipeline = gst_pipeline_new("video");
    // The assignments inside the array initialisers keep the two sources in members for the
    // pushes, while the arrays serve the adding and linking below.
    GstElement* video[5] = {videoSource = gst_element_factory_make("appsrc", "frames"),
                            gst_element_factory_make("videoconvert", nullptr),
                            gst_element_factory_make("capsfilter", nullptr), gst_element_factory_make("queue", nullptr),
                            gst_element_factory_make(VideoEncoderOf(settings.container), nullptr)};
    GstElement* sound[3] = {soundSource = gst_element_factory_make("appsrc", "sound"),
                            gst_element_factory_make("audioconvert", nullptr),
                            gst_element_factory_make(SoundEncoderOf(settings.sound), nullptr)};
    GstElement* muxer = gst_element_factory_make(MuxerOf(settings.container), "muxer");
    GstElement* sink = gst_element_factory_make("filesink", nullptr);
    // The pipeline owns what was made, even when something was missing.
    bool made = true;
    // Every element that was made is added even when another one failed, so unreffing the pipeline
    // releases them all.
    for (GstElement* element :
         {video[0], video[1], video[2], video[3], video[4], sound[0], sound[1], sound[2], muxer, sink}) {
        if (element) gst_bin_add(GST_BIN(pipeline), element);
        made = made && element;
    }
    if (!made) {
        // A failed make usually means a missing plugin, so the needed packages become the error;
        // an empty list means the factories exist but making still failed.
        error = MissingElements(settings);
        if (error.empty()) error = "GStreamer could not make its elements";
        return false;
    }

    GstCaps* frameCaps = FrameCaps(settings);
    GstCaps* soundCaps = SoundCaps(settings);
    // The source blocks while three frames wait, which paces the drawing;
    // the sound never blocks, running at most a little ahead of the frames.
    const guint64 frameBytes = static_cast<guint64>(settings.width) * static_cast<guint64>(settings.height) * 4;
    // Three frames of headroom: at 1920x1080 that is 3·8,294,400 = 24,883,200 bytes before
    // push_buffer blocks the drawing thread. For the sound source, max-bytes 0 means no limit.
    g_object_set(videoSource, "caps", frameCaps, "format", GST_FORMAT_TIME, "block", TRUE, "max-bytes", 3 * frameBytes,
                 nullptr);
    g_object_set(soundSource, "caps", soundCaps, "format", GST_FORMAT_TIME, "block", FALSE, "max-bytes",
                 G_GUINT64_CONSTANT(0), nullptr);
    // The capsfilter forces I420 with BT.709, so videoconvert converts from BGRx on its own
    // threads before the queue.
    GstCaps* pictures = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "colorimetry",
                                            G_TYPE_STRING, "bt709", nullptr);
    // videoconvert's n-threads is at least 1, even when the core count is unknown.
    g_object_set(video[1], "n-threads", static_cast<guint>(std::max(std::thread::hardware_concurrency(), 1u)), nullptr);
    g_object_set(video[2], "caps", pictures, nullptr);
    gst_caps_unref(pictures);
    SetUpEncoders(video[4], sound[2], settings);
    // Faststart needs a scratch file to rewrite the index into, and only mp4mux is given one.
    if (settings.container == VideoContainer::Mp4) {
        // The index at the start, so that players in browsers start at once.
        g_object_set(muxer, "faststart", TRUE, "faststart-file", scratch.c_str(), nullptr);
    }
    // The title and encoder tags replace any the muxer already holds.
    gst_tag_setter_add_tags(GST_TAG_SETTER(muxer), GST_TAG_MERGE_REPLACE, GST_TAG_TITLE, settings.title.c_str(),
                            GST_TAG_ENCODER, "zelk video", nullptr);
    g_object_set(sink, "location", path.c_str(), nullptr);

    // 3840x2160x4 = 33,177,600 bytes, the largest size ParseSize allows, fits in a guint.
    framePool = MakePool(frameCaps, static_cast<guint>(frameBytes));
    // Each sound buffer holds 40 ms: at 48000 Hz mono that is 48000·2/50 = 1920 frames · 1 channel
    // · 2 bytes = 3840 bytes. Each PushSound call must fit within this.
    soundPool = MakePool(soundCaps, static_cast<guint>(settings.rate * 2 / 50 * settings.channels * 2));
    gst_caps_unref(frameCaps);
    gst_caps_unref(soundCaps);
    const bool linked = gst_element_link_many(video[0], video[1], video[2], video[3], video[4], muxer, sink, nullptr) &&
                        gst_element_link_many(sound[0], sound[1], sound[2], muxer, nullptr);
    // The pools and the links are checked together, and a failed link takes precedence in the
    // message.
    if (!framePool || !soundPool || !linked) {
        error = !linked ? "GStreamer could not link the encoders to the multiplexer" : "no memory for the frames";
        return false;
    }
    // A specific error already on the bus is reported ahead of the generic text.
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        if (!Failed(error)) error = "GStreamer could not start writing";
        return false;
    }
    // An element can post an error while starting even when the state change itself did not fail.
    return !Failed(error);
}

// This polls without blocking; an error popped here is gone from the bus, so the text in error is
// its only record.
bool VideoEncoder::Failed(std::string& error)
{
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    gst_object_unref(bus);
    if (!message) return false;
    error = ErrorText(message);
    gst_message_unref(message);
    return true;
}

// drawing holds a single acquired, mapped buffer, so each BeginFrame must be followed by PushFrame
// before the next BeginFrame.
bool VideoEncoder::BeginFrame(VideoFrame& frame, std::string& error)
{
    if (gst_buffer_pool_acquire_buffer(framePool, &drawing, nullptr) != GST_FLOW_OK ||
        !gst_buffer_map(drawing, &drawingMap, GST_MAP_WRITE)) {
        if (drawing) gst_buffer_unref(drawing);
        drawing = nullptr;
        error = "no memory for a frame";
        return false;
    }
    // The stride equals the width in pixels because pool buffers are exactly width·height·4 bytes,
    // with no row padding.
    frame = {reinterpret_cast<uint32_t*>(drawingMap.data), settings.width, settings.height, settings.width};
    return true;
}

bool VideoEncoder::PushFrame(int64_t index, uint64_t end, std::string& error)
{
    gst_buffer_unmap(drawing, &drawingMap);
    GstBuffer* buffer = drawing;
    drawing = nullptr;
    // Frame 90 at 60 fps starts at 90·1e9/60 = 1.5 s; gst_util_uint64_scale keeps the product from
    // overflowing.
    const GstClockTime time = gst_util_uint64_scale(static_cast<guint64>(index), GST_SECOND, settings.fps);
    GST_BUFFER_PTS(buffer) = time;
    // The duration runs up to end, or is zero when end is not after the start.
    GST_BUFFER_DURATION(buffer) = end > time ? end - time : 0;
    // push_buffer takes ownership of the buffer, so it is not unreffed here even on failure.
    // Because the video source blocks, this call waits while three frames are queued.
    if (gst_app_src_push_buffer(GST_APP_SRC(videoSource), buffer) != GST_FLOW_OK) {
        if (!Failed(error)) error = "the video encoder stopped";
        return false;
    }
    return !Failed(error);
}

bool VideoEncoder::PushSound(const int16_t* samples, int32_t frames, int64_t first, std::string& error)
{
    GstBuffer* buffer = nullptr;
    if (gst_buffer_pool_acquire_buffer(soundPool, &buffer, nullptr) != GST_FLOW_OK) {
        error = "no memory for the sound";
        return false;
    }
    // Here frames counts sample frames, one 16-bit sample per channel.
    const auto bytes = static_cast<gsize>(frames) * static_cast<gsize>(settings.channels) * 2;
    gst_buffer_fill(buffer, 0, samples, bytes);
    gst_buffer_set_size(buffer, static_cast<gssize>(bytes));
    const GstClockTime time = gst_util_uint64_scale(static_cast<guint64>(first), GST_SECOND, settings.rate);
    GST_BUFFER_PTS(buffer) = time;
    // The duration is the difference of two scaled ends, so consecutive buffers meet without
    // rounding gaps: 1920 frames from 0 at 48000 Hz end at exactly 40,000,000 ns.
    GST_BUFFER_DURATION(buffer) =
        gst_util_uint64_scale(static_cast<guint64>(first + frames), GST_SECOND, settings.rate) - time;
    if (gst_app_src_push_buffer(GST_APP_SRC(soundSource), buffer) != GST_FLOW_OK) {
        if (!Failed(error)) error = "the sound encoder stopped";
        return false;
    }
    return !Failed(error);
}

// This blocks with no timeout until end of stream or an error reaches the bus; the pipeline is
// stopped to NULL either way.
bool VideoEncoder::Finish(std::string& error)
{
    gst_app_src_end_of_stream(GST_APP_SRC(videoSource));
    gst_app_src_end_of_stream(GST_APP_SRC(soundSource));
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message =
        gst_bus_timed_pop_filtered(bus, GST_CLOCK_TIME_NONE, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    gst_object_unref(bus);
    // Only an EOS counts as a finished file; an error, or no message at all, sets error.
    const bool ended = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (!ended) error = message ? ErrorText(message) : "GStreamer stopped without finishing the file";
    if (message) gst_message_unref(message);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    return ended;
}
