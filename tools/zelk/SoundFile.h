// Sound files written through libsndfile for zelk render: the formats by
// name or extension, a check that a format takes the output's settings, and
// a writer that renames its file into place only when it is complete.  One
// thread.
#pragma once

#include <cstdint>
#include <string>

struct sf_private_tag; // libsndfile's SNDFILE

struct SoundFormat {
    const char* name;      // as given to --format
    const char* extension; // with its dot
    int major;             // libsndfile's container and codec
    bool lossless;
    bool takesFloat;      // can hold float samples as they are
    const int32_t* rates; // the sample rates it takes, ending in 0; null: any
};

// The format named name; null when there is none.
const SoundFormat* FindSoundFormat(const std::string& name);
// The format of path's extension (any case); null when it names none.
const SoundFormat* FormatOfPath(const std::string& path);
// "wav, flac, ogg, opus, mp3"
std::string SoundFormatNames();

struct SoundSettings {
    const SoundFormat* format = nullptr;
    int32_t rate = 44100;
    int32_t channels = 1;
    bool floatSamples = false;
};

// Empty when the format can be written with these settings, else why not
// (libsndfile's own words).
std::string RefusedSettings(const SoundSettings& settings);

class SoundFileWriter {
public:
    SoundFileWriter() = default;
    ~SoundFileWriter(); // removes the temporary unless committed
    SoundFileWriter(const SoundFileWriter&) = delete;
    SoundFileWriter& operator=(const SoundFileWriter&) = delete;

    // Each returns false after printing a message naming the path to
    // standard error; the temporary is then removed.
    bool Open(const std::string& path, const SoundSettings& settings);
    bool Write(const int16_t* samples, int64_t frames);
    bool Write(const float* samples, int64_t frames);
    // Closes the temporary; Commit renames it into place.
    bool Finish();
    bool Commit();

private:
    bool Fail(const std::string& reason);

    std::string path_;
    std::string target_; // the file renamed onto: a symbolic link's target
    std::string temporary_;
    sf_private_tag* file_ = nullptr;
    bool finished_ = false;
    std::string straight_; // a device, a FIFO or standard output, copied into at the end
};
