// The exports that render the document's song whole, apart from the
// player: the WAV file and an instrument's sound.
#include "tracker/TrackerCore.h"

#include "tracker/TrackerState.h"
#include "zelk/zelk.h"

#include <algorithm>
#include <vector>

namespace {

void Append16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Append32(std::vector<uint8_t>& out, uint32_t value)
{
    Append16(out, value & 0xFFFF);
    Append16(out, value >> 16);
}

// The canonical 44-byte header of 16-bit mono PCM at 44,100 Hz.
void AppendWavHeader(std::vector<uint8_t>& out, uint32_t dataBytes)
{
    const auto tag = [&](const char* name) { out.insert(out.end(), name, name + 4); };
    tag("RIFF");
    Append32(out, 36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    Append32(out, 16);
    Append16(out, 1); // PCM
    Append16(out, 1); // mono
    Append32(out, ZELK_DEFAULT_SAMPLE_RATE);
    Append32(out, ZELK_DEFAULT_SAMPLE_RATE * 2);
    Append16(out, 2);
    Append16(out, 16);
    tag("data");
    Append32(out, dataBytes);
}

// The document's song opened afresh, or null with the reason in the output.
zelk_song* OpenDocumentSong()
{
    const std::vector<uint8_t>& bytes = TheDocument.Bytes();
    char error[256] = "";
    zelk_song* song = zelk_open(bytes.data(), bytes.size(), error, sizeof error);
    if (!song) Say(error);
    return song;
}

} // namespace

int32_t tk_wav()
{
    zelk_song* song = OpenDocumentSong();
    if (!song) return 0;
    zelk_length length{};
    zelk_measure(song, 0, 1, &length);
    std::vector<uint8_t> wav;
    wav.reserve(44 + 2 * static_cast<size_t>(length.frames));
    AppendWavHeader(wav, 0);
    int16_t chunk[kTrackerRenderFrames];
    for (long long done = 0; done < length.frames;) {
        const auto want = static_cast<int>(std::min<long long>(kTrackerRenderFrames, length.frames - done));
        const int got = zelk_render_s16(song, chunk, want);
        if (got <= 0) break;
        for (int i = 0; i < got; ++i) Append16(wav, static_cast<uint16_t>(chunk[i]));
        done += got;
    }
    zelk_close(song);
    std::vector<uint8_t> header;
    AppendWavHeader(header, static_cast<uint32_t>(wav.size() - 44));
    std::copy(header.begin(), header.end(), wav.begin());
    return SayBytes(wav.data(), wav.size());
}

int32_t tk_instrument_sound(int32_t instrument, int32_t note, int32_t frames)
{
    if (frames < 1 || frames > ZELK_DEFAULT_SAMPLE_RATE) return 0;
    zelk_song* song = OpenDocumentSong();
    if (!song) return 0;
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    const bool sounds = zelk_stop(song) == ZELK_OK && zelk_audition(song, 0, note, instrument) == ZELK_OK &&
                        zelk_render_s16(song, samples.data(), frames) == frames;
    zelk_close(song);
    if (!sounds) return 0;
    return SayBytes(samples.data(), 2 * samples.size());
}
