// Device buffers refilled from the song, each with the song's place.
#include "tools/zelk/PlayQueue.h"

PlayQueue::PlayQueue(WaveDevice& device, zelk_song* song) : device(device), song(song)
{
    for (Buffer& buffer : buffers) {
        buffer.header.data = buffer.bytes.data();
        buffer.header.length = static_cast<uint32_t>(buffer.bytes.size());
        buffer.header.flags = WaveHeader::kDone; // fresh buffers are ready to fill
    }
}

void PlayQueue::Refill()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    if (!reopen.Ready(device, std::chrono::duration_cast<std::chrono::milliseconds>(now).count())) return;
    device.PollDone();
    // Done buffers are refilled oldest first, so the queue keeps the order of
    // rendering; each once, even if the device refuses one.
    for (int32_t n = 0; n < kBufferCount; ++n) {
        Buffer* oldest = nullptr;
        for (Buffer& buffer : buffers) {
            if (buffer.header.Done() && (!oldest || buffer.state.order < oldest->state.order)) oldest = &buffer;
        }
        if (!oldest) return;
        Render(*oldest);
    }
}

void PlayQueue::Render(Buffer& buffer)
{
    if (buffer.header.flags.load() & WaveHeader::kPrepared) device.Unprepare(buffer.header);
    zelk_render_s16(song, samples.data(), kBufferFrames);
    for (int32_t i = 0; i < kBufferFrames; ++i) { // little-endian, whatever the host
        const auto word = static_cast<uint16_t>(samples[static_cast<size_t>(i)]);
        buffer.bytes[2 * static_cast<size_t>(i)] = static_cast<uint8_t>(word);
        buffer.bytes[2 * static_cast<size_t>(i) + 1] = static_cast<uint8_t>(word >> 8);
    }
    HeardState& state = buffer.state;
    state.order = ++rendered;
    state.startFrame = nextStartFrame;
    nextStartFrame += kBufferFrames;
    zelk_get_row_starts(song, &heard, 1); // none begun: the one before plays on
    state.position = heard.position;
    state.row = heard.row;
    zelk_get_playback(song, &state.playback);
    for (int v = 0; v < ZELK_VOICES; ++v) {
        zelk_voice voice;
        zelk_get_voice(song, v, &voice);
        state.volume[v] = voice.volume;
    }
    device.Prepare(buffer.header);
    device.Write(buffer.header);
}

void PlayQueue::Discard()
{
    device.Reset();
}

const HeardState& PlayQueue::Heard() const
{
    const Buffer* playing = nullptr;
    const Buffer* last = &buffers[0];
    for (const Buffer& buffer : buffers) {
        if (buffer.state.order > last->state.order) last = &buffer;
        if (!buffer.header.Done() && (!playing || buffer.state.order < playing->state.order)) playing = &buffer;
    }
    return playing ? playing->state : last->state;
}
