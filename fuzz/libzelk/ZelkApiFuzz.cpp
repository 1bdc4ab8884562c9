// The C interface with any bytes: the first four choose the output and what
// is called, the rest is the song.  Any song opens or is refused; an opened
// one renders and answers every read-out within its ranges.
#include "zelk/zelk.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kSettingsBytes = 4;
constexpr int kRates[] = {8000, 11025, 22050, 44100, 48000, 96000, 192000, 12345};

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
    char error[64];
    zelk_song* song = zelk_open(bytes.data(), bytes.size(), error, sizeof error);
    if (!song) {
        Check(std::memchr(error, '\0', sizeof error) != nullptr && std::strchr(error, '\n') == nullptr);
        return 0;
    }
    zelk_info info;
    Check(zelk_get_info(song, &info) == ZELK_OK);
    Check(info.subsong_count >= 1 && info.position_count >= 1);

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
    for (int call = 0; call < 20; ++call) {
        const int frames = 1 + (call * 397 + a) % 4000;
        const int got = call & 1 ? zelk_render_f32(song, f32.data(), frames) : zelk_render_s16(song, s16.data(), frames);
        Check(got >= 0 && got <= frames);
        zelk_playback playback;
        Check(zelk_get_playback(song, &playback) == ZELK_OK);
        Check(playback.position >= 0 && playback.position < info.position_count);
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
    zelk_close(song);
    return 0;
}
