// Writing a video file through GStreamer: the frames and the sound are
// pushed into application sources, then converted, encoded and multiplexed
// by GStreamer's elements on threads of their own, while the caller draws
// the next frame.  The caller's thread pushes; nothing it pushes is copied.
#pragma once

#include "video/VideoFrame.h"

#include <gst/gst.h>

#include <cstdint>
#include <string>

enum class VideoContainer { WebM, Mp4, Matroska };
enum class SoundCodec { Opus, Aac, Flac };

struct EncoderSettings {
    VideoContainer container = VideoContainer::WebM;
    SoundCodec sound = SoundCodec::Opus;
    int32_t width = 1920, height = 1080, fps = 60;
    int32_t rate = 48000, channels = 1;
    std::string title; // the file's title
};

// Initialises GStreamer and registers the program's own elements; false,
// with the reason, when GStreamer cannot start.
bool StartGStreamer(std::string& error);

// Empty when GStreamer has every element the file needs; otherwise which
// are missing and the Debian packages that bring them.
std::string MissingElements(const EncoderSettings& settings);

class VideoEncoder {
public:
    VideoEncoder() = default;
    ~VideoEncoder(); // stops the pipeline, whatever it has written
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Builds the pipeline writing to path and starts it.  `scratch` names a
    // file the MP4 multiplexer may use on the way (it removes it).
    bool Open(const std::string& path, const std::string& scratch, const EncoderSettings& settings, std::string& error);

    // A frame to draw video frame `index` into, then pushed to the encoder
    // to last until `end` (nanoseconds).
    bool BeginFrame(VideoFrame& frame, std::string& error);
    bool PushFrame(int64_t index, uint64_t end, std::string& error);
    // Interleaved 16-bit sound, its first frame being frame `first` of the sound.
    bool PushSound(const int16_t* samples, int32_t frames, int64_t first, std::string& error);
    // Ends both streams and waits until the file is complete.
    bool Finish(std::string& error);

private:
    bool Failed(std::string& error);

    EncoderSettings settings;
    GstElement* pipeline = nullptr;
    GstElement* videoSource = nullptr;
    GstElement* soundSource = nullptr;
    GstBufferPool* framePool = nullptr;
    GstBufferPool* soundPool = nullptr;
    GstBuffer* drawing = nullptr; // the frame being drawn, mapped
    GstMapInfo drawingMap{};
};
