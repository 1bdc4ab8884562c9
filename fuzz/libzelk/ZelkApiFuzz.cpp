// The C interface with any bytes: the first four choose the output and what
// is called, the rest is the song.  The probe reads the header alone and
// takes every song that opens; any song opens or is refused; an opened one
// renders, tells the rows it began within the frames given and answers every
// read-out within its ranges, also after a jump, a restart, a seek, with a
// position looped, after giving way to the smallest song and coming back,
// and with notes auditioned and let go, playing or stopped.
#include "zelk/zelk.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kSettingsBytes = 4;
constexpr int kRates[] = {8000, 11025, 22050, 44100, 48000, 96000, 192000, 12345};
// One position of the unstored empty track 0, rows of one step, no
// instruments, an empty name: whatever played before lies beyond it.
constexpr uint8_t kSmallestSong[] = {'Z', 'L', 'K', 1, 0, 22, 0x80, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kSettingsBytes || size > (1 << 20)) return 0;
    const uint8_t a = data[0], b = data[1], c = data[2], d = data[3];
    // A copy of exactly the song's bytes, so any read past them is caught.
    std::vector<uint8_t> bytes(data + kSettingsBytes, data + size);
    const int probed = zelk_probe(bytes.data(), bytes.size());
    Check(probed == ZELK_OK || probed == ZELK_ERROR_REFUSED);
    const std::vector<uint8_t> header(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), ZELK_PROBE_SIZE));
    Check(zelk_probe(header.data(), header.size()) == probed);
    char error[64];
    zelk_song* song = zelk_open(bytes.data(), bytes.size(), error, sizeof error);
    Check(!song || probed == ZELK_OK);
    if (!song) {
        Check(std::memchr(error, '\0', sizeof error) != nullptr && std::strchr(error, '\n') == nullptr);
        return 0;
    }
    zelk_info info;
    Check(zelk_get_info(song, &info) == ZELK_OK);
    Check(info.subsong_count >= 1 && info.position_count >= 1);
    const zelk_info opened = info; // the rest of a block of it plays after a replace

    zelk_set_sample_rate(song, kRates[a & 7]);
    const int channels = (a >> 3 & 1) + 1;
    Check(zelk_set_channels(song, channels) == ZELK_OK);
    zelk_set_separation(song, b % 101);
    zelk_set_interpolation(song, b >> 7);
    zelk_set_mute_mask(song, c & 15);
    zelk_set_passes(song, c >> 4 & 3);
    // Out-of-range values as well as valid ones: errors change nothing.
    zelk_select_subsong(song, static_cast<int8_t>(d) % (info.subsong_count + 2));
    if (d & 0x80) zelk_seek_position(song, (d & 0x7F) % (info.position_count + 1));

    std::vector<int16_t> s16(4000 * 2);
    std::vector<float> f32(4000 * 2);
    zelk_row_start starts[ZELK_MAX_ROW_STARTS];
    for (int call = 0; call < 20; ++call) {
        if (call == 4 && (d & 0x20)) zelk_jump(song, a % (info.position_count + 1), b % (info.track_length + 1));
        if (call == 3 && (d & 0x10)) zelk_set_position_loop(song, b % (info.position_count + 2) - 1);
        if (call == 10 && (d & 0x08)) zelk_restart(song, d % (info.subsong_count + 1));
        if (call == 14 && (d & 0x04)) {
            // A few seconds at most, so that a run stays short.
            const long long frame = (a * 256 + b) * 7LL;
            const long long reached = zelk_seek_frame(song, frame);
            Check(reached >= 0 && reached <= frame);
        }
        if (call == 8 && (d & 0x40))
            Check(zelk_replace(song, kSmallestSong, sizeof kSmallestSong, error, sizeof error) == ZELK_OK);
        if (call == 12 && (d & 0x40))
            Check(zelk_replace(song, bytes.data(), bytes.size(), error, sizeof error) == ZELK_OK);
        if (call == 6 && (c & 0x40)) Check(zelk_stop(song) == ZELK_OK);
        if (call % 5 == 2) {
            // Notes 0..63 and instruments 0..count + 1: errors change nothing.
            // A replace just above may have changed the count.
            Check(zelk_get_info(song, &info) == ZELK_OK);
            const int note = (a + call * 7) & 63, instrument = (b + call) % (info.instrument_count + 2);
            const bool valid = note >= 1 && note <= 60 && instrument >= 1 && instrument <= info.instrument_count;
            Check(zelk_audition(song, call & 3, note, instrument) == (valid ? ZELK_OK : ZELK_ERROR_RANGE));
        }
        if (call % 5 == 4) Check(zelk_release(song, (call + c) & 3) == ZELK_OK);
        Check(zelk_get_info(song, &info) == ZELK_OK);
        const int frames = 1 + (call * 397 + a) % 4000;
        const int got =
            call & 1 ? zelk_render_f32(song, f32.data(), frames) : zelk_render_s16(song, s16.data(), frames);
        Check(got >= 0 && got <= frames);
        const int begun = zelk_get_row_starts(song, starts, ZELK_MAX_ROW_STARTS);
        Check(begun >= 0 && begun <= got);
        for (int k = 0; k < begun; ++k) {
            Check(starts[k].frame >= 0 && starts[k].frame < got && (k == 0 || starts[k].frame >= starts[k - 1].frame));
            Check(starts[k].position >= 0 && starts[k].position < std::max(info.position_count, opened.position_count));
            Check(starts[k].row >= 0 && starts[k].row < std::max(info.track_length, opened.track_length));
        }
        zelk_playback playback;
        Check(zelk_get_playback(song, &playback) == ZELK_OK);
        Check(playback.position >= 0 && playback.position < info.position_count);
        Check(playback.row >= 0 && playback.row < info.track_length);
        Check(playback.subsong >= 0 && playback.subsong < info.subsong_count);
        zelk_position entry;
        Check(zelk_get_position(song, playback.position, &entry) == ZELK_OK);
        zelk_row row;
        for (int v = 0; v < ZELK_VOICES; ++v) Check(zelk_get_row(song, entry.track[v], playback.row, &row) == ZELK_OK);
        for (int v = 0; v < ZELK_VOICES; ++v) {
            zelk_voice voice;
            Check(zelk_get_voice(song, v, &voice) == ZELK_OK);
            Check(voice.volume >= 0 && voice.volume <= 64 && voice.note >= 0 && voice.note <= 60);
            Check(voice.instrument >= 0 && voice.instrument <= info.instrument_count);
        }
    }
    for (int n = 0; n <= info.instrument_count + 1; ++n) {
        const char* name = zelk_instrument_name(song, n);
        Check((name != nullptr) == (n >= 1 && n <= info.instrument_count));
    }
    Check(zelk_song_name(song) != nullptr);
    // A pass may run ten minutes of ticks: measured for a few inputs only.
    if ((b & 0x70) == 0x70) {
        zelk_length length;
        Check(zelk_measure(song, 0, 1, &length) == ZELK_OK && length.ticks > 0 && length.frames > 0);
    }
    zelk_length from;
    const int whole = zelk_measure_from(song, a % info.position_count, b % info.track_length, 1, 20000, &from);
    Check((whole == 0 || whole == 1) && from.ticks <= 20000);
    zelk_close(song);
    return 0;
}
