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

// The export under way: the song rendering and the frames it has left.
struct WavExport {
    zelk_song* song = nullptr;
    long long framesLeft = 0;
};
WavExport TheWavExport;

// A WAV file holds at most 4 GiB of 16-bit samples.
constexpr long long kMostWavFrames = (0xFFFFFFFFLL - 36) / 2;

void CloseWavExport()
{
    if (TheWavExport.song) zelk_close(TheWavExport.song);
    TheWavExport = {};
}

} // namespace

int32_t tk_wav_begin()
{
    CloseWavExport();
    zelk_song* song = OpenDocumentSong();
    if (!song) return 0;
    zelk_length length{};
    const bool measured = zelk_measure(song, 0, 1, &length) == ZELK_OK;
    if (!measured || length.frames > kMostWavFrames) {
        zelk_close(song);
        Say(measured ? "one pass of the song lasts too long for a WAV file" : "the song's length cannot be measured");
        return 0;
    }
    TheWavExport = {song, length.frames};
    std::vector<uint8_t> header;
    AppendWavHeader(header, static_cast<uint32_t>(2 * length.frames));
    SayBytes(header.data(), header.size());
    return static_cast<int32_t>(length.frames);
}

int32_t tk_wav_piece(int32_t frames)
{
    WavExport& wav = TheWavExport;
    if (!wav.song || frames < 1 || frames > ZELK_DEFAULT_SAMPLE_RATE) return 0;
    static std::vector<uint8_t> piece;
    piece.clear();
    int16_t chunk[kTrackerRenderFrames];
    for (long long left = std::min<long long>(frames, wav.framesLeft); left > 0;) {
        const auto want = static_cast<int>(std::min<long long>(kTrackerRenderFrames, left));
        int got = zelk_render_s16(wav.song, chunk, want);
        // The song loops for ever, so it always renders what is asked; should it
        // not, silence keeps the file as long as its header says.
        if (got <= 0) {
            std::fill_n(chunk, want, int16_t{0});
            got = want;
        }
        for (int i = 0; i < got; ++i) Append16(piece, static_cast<uint16_t>(chunk[i]));
        left -= got;
        wav.framesLeft -= got;
    }
    if (wav.framesLeft == 0) CloseWavExport();
    return SayBytes(piece.data(), piece.size());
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
