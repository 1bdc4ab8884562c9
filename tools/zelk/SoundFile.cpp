// libsndfile's formats as zelk render offers them.
#include "tools/zelk/SoundFile.h"

#include "tools/TemporaryFile.h"

#include <sndfile.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The encoders' own rates, checked here: libsndfile refuses others only after
// starting the MP3 encoder, which it then does not release.
const int32_t kOpusRates[] = {8000, 12000, 16000, 24000, 48000, 0};
// Each rate list ends with 0, which is where RefusedSettings stops reading it.
const int32_t kMp3Rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 0};

// FindSoundFormat and FormatOfPath search these entries in order and return the first match. A
// null rates entry means no rate check.
const SoundFormat kFormats[] = {
    {"wav", ".wav", SF_FORMAT_WAV, true, true, nullptr},
    {"flac", ".flac", SF_FORMAT_FLAC, true, false, nullptr},
    {"ogg", ".ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, false, true, nullptr},
    {"opus", ".opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, false, true, kOpusRates},
    {"mp3", ".mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, false, true, kMp3Rates},
};

std::string Lower(std::string text)
{
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// WAV gets a float or 16-bit PCM sample format from the settings and FLAC always gets 16-bit PCM.
// The other entries already carry their codec in the major value, such as OGG with VORBIS.
SF_INFO InfoOf(const SoundSettings& settings)
{
    SF_INFO info{};
    info.samplerate = settings.rate;
    info.channels = settings.channels;
    info.format = settings.format->major;
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV) {
        info.format |= settings.floatSamples ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16;
    } else if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) {
        info.format |= SF_FORMAT_PCM_16;
    }
    return info;
}

// A file that takes whatever is written and keeps nothing: opening one asks
// libsndfile whether it accepts the settings, without touching the disk.
struct NullFile {
    // position moves with seeks and writes, while length is the furthest byte ever written.
    sf_count_t length = 0;
    sf_count_t position = 0;
};

sf_count_t NullLength(void* file)
{
    return static_cast<NullFile*>(file)->length;
}
sf_count_t NullTell(void* file)
{
    return static_cast<NullFile*>(file)->position;
}
// Reads always return nothing, since no bytes are kept.
sf_count_t NullReadInto(void*, sf_count_t, void*)
{
    return 0;
}

// SEEK_END counts from length: with length 44, seeking -4 from the end puts position at 40.
sf_count_t NullSeek(sf_count_t offset, int whence, void* user)
{
    auto* file = static_cast<NullFile*>(user);
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file->position : file->length;
    file->position = base + offset;
    return file->position;
}

// A write past the end grows length: with position 40 and length 44, writing 8 bytes leaves both
// at 48.
sf_count_t NullWrite(const void*, sf_count_t count, void* user)
{
    auto* file = static_cast<NullFile*>(user);
    file->position += count;
    if (file->position > file->length) file->length = file->position;
    return count;
}

} // namespace

// Case-insensitive, so "WAV" finds the wav entry.
const SoundFormat* FindSoundFormat(const std::string& name)
{
    for (const SoundFormat& format : kFormats) {
        if (Lower(name) == format.name) return &format;
    }
    return nullptr;
}

// The extension match runs on the lowered path, so "Song.MP3" picks mp3. The path must be longer
// than the extension.
const SoundFormat* FormatOfPath(const std::string& path)
{
    const std::string lower = Lower(path);
    for (const SoundFormat& format : kFormats) {
        const size_t length = std::strlen(format.extension);
        if (lower.size() > length && lower.compare(lower.size() - length, length, format.extension) == 0)
            return &format;
    }
    return nullptr;
}

// Gives "wav, flac, ogg, opus, mp3", in table order.
std::string SoundFormatNames()
{
    std::string names;
    for (const SoundFormat& format : kFormats) names += (names.empty() ? "" : ", ") + std::string(format.name);
    return names;
}

// Returns "" when the settings would be accepted, and a reason otherwise. It checks float samples
// first, then the encoder's rate list, and only then tries a real libsndfile open. For example,
// opus at 44100 returns "the encoder takes 8000, 12000, 16000, 24000, 48000 Hz only".
std::string RefusedSettings(const SoundSettings& settings)
{
    const SoundFormat& format = *settings.format;
    if (settings.floatSamples && !format.takesFloat)
        return std::string(format.name) + " holds integer samples, not floats";
    if (format.rates) {
        std::string rates;
        bool known = false;
        for (const int32_t* rate = format.rates; *rate; ++rate) {
            known = known || *rate == settings.rate;
            rates += (rates.empty() ? "" : ", ") + std::to_string(*rate);
        }
        if (!known) return "the encoder takes " + rates + " Hz only";
    }
    SF_INFO info = InfoOf(settings);
    SF_VIRTUAL_IO io{&NullLength, &NullSeek, &NullReadInto, &NullWrite, &NullTell};
    NullFile sink;
    // The trial open writes its header into NullFile, so nothing reaches the disk.
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
    // With a null handle, sf_strerror reports why the last open failed.
    if (!file) return sf_strerror(nullptr);
    sf_close(file);
    return "";
}

namespace {

// A target of "-" means standard output, which is flushed but left open for later output. If the
// source cannot be opened, out stays null and the copy fails. Any read, write, flush or close
// failure returns false, and errno stays available to the caller.
bool CopyFile(const std::string& from, const std::string& to)
{
    std::FILE* in = std::fopen(from.c_str(), "rb");
    std::FILE* out = !in ? nullptr : to == "-" ? stdout : std::fopen(to.c_str(), "wb");
    bool copied = out != nullptr;
    char chunk[65536];
    size_t got;
    while (copied && (got = std::fread(chunk, 1, sizeof chunk, in)) > 0)
        copied = std::fwrite(chunk, 1, got, out) == got;
    copied = copied && !std::ferror(in);
    if (out && (out == stdout ? std::fflush(out) : std::fclose(out)) != 0) copied = false;
    if (in) std::fclose(in);
    return copied;
}

} // namespace

// Called after a failure or without Commit, it closes the file and removes the temporary. Commit
// and Fail clear temporary_, so nothing is removed after them.
SoundFileWriter::~SoundFileWriter()
{
    if (file_) sf_close(file_);
    if (!temporary_.empty()) std::remove(temporary_.c_str());
    ForgetTemporary(temporary_);
}

// Reports the failure, closes the file and removes the temporary. It clears the state so the
// destructor has nothing left to do, and returns false so callers can write "return Fail(...)".
bool SoundFileWriter::Fail(const std::string& reason)
{
    std::fprintf(stderr, "zelk: cannot write %s: %s\n", path_ == "-" ? "standard output" : path_.c_str(),
                 reason.c_str());
    if (file_) sf_close(file_);
    file_ = nullptr;
    std::remove(temporary_.c_str());
    ForgetTemporary(temporary_);
    temporary_.clear();
    return false;
}

// When straight_ is empty, the temporary is created beside the target so that Commit's rename
// stays on one file system. Otherwise it goes under TMPDIR, or /tmp when that is unset, and is
// copied to the target at the end.
bool SoundFileWriter::Open(const std::string& path, const SoundSettings& settings)
{
    path_ = path;
    // Most formats go back to their header at the end, which a pipe or a
    // device cannot do: those get the file from a temporary when it is done.
    straight_ = StraightTarget(path);
    target_ = ReplacedFile(path);
    const char* const folder = std::getenv("TMPDIR");
    temporary_ =
        CreateTemporaryBeside(straight_.empty() ? target_ : std::string(folder ? folder : "/tmp") + "/zelk-render");
    // errno still holds the reason the temporary could not be created.
    if (temporary_.empty()) {
        std::fprintf(stderr, "zelk: cannot write %s: %s\n", path_.c_str(), std::strerror(errno));
        return false;
    }
    SF_INFO info = InfoOf(settings);
    // Rendering goes into the temporary, so a failed render never touches the target.
    file_ = sf_open(temporary_.c_str(), SFM_WRITE, &info);
    if (!file_) {
        const std::string reason = sf_strerror(nullptr);
        std::remove(temporary_.c_str());
        ForgetTemporary(temporary_);
        temporary_.clear();
        std::fprintf(stderr, "zelk: cannot write %s: %s\n", path_.c_str(), reason.c_str());
        return false;
    }
    return true;
}

bool SoundFileWriter::Write(const int16_t* samples, int64_t frames)
{
    if (!file_) return false;
    // A short write goes through Fail, which leaves file_ null, so every later Write returns
    // false.
    if (sf_writef_short(file_, samples, frames) != frames) return Fail(sf_strerror(file_));
    return true;
}

bool SoundFileWriter::Write(const float* samples, int64_t frames)
{
    if (!file_) return false;
    if (sf_writef_float(file_, samples, frames) != frames) return Fail(sf_strerror(file_));
    return true;
}

bool SoundFileWriter::Finish()
{
    if (!file_) return false;
    // Closing is where libsndfile finishes the file, so its result decides success. finished_ lets
    // Commit skip a second Finish.
    const int closed = sf_close(file_);
    file_ = nullptr;
    if (closed != 0) return Fail(sf_error_number(closed));
    finished_ = true;
    return true;
}

bool SoundFileWriter::Commit()
{
    // Order matters: finish the file, then copy or rename it, and only then forget the temporary.
    if (!finished_ && !Finish()) return false;
    if (!straight_.empty()) {
        if (!CopyFile(temporary_, straight_)) return Fail(std::strerror(errno));
        // After a copy the temporary is no longer needed, whereas a rename has already moved it.
        std::remove(temporary_.c_str());
    } else if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        return Fail(std::strerror(errno));
    }
    ForgetTemporary(temporary_);
    temporary_.clear();
    return true;
}
