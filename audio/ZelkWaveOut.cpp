// The wave-out output and its playback thread.
#include "audio/ZelkWaveOut.h"

#include "audio/SampleConversion.h"
#include "platform/ThreadPriority.h"
#include "replayer/SongPlayer.h"

#include <algorithm>
#include <new>

// The thread is stopped first, so no refill can touch the buffers that Close frees.
ZelkWaveOut::~ZelkWaveOut()
{
    // Close must never run while the thread can still refill.
    StopBackgroundPlay();
    Close();
}

int32_t ZelkWaveOut::Open(int32_t sampleRate, int32_t bitsPerSample, int32_t framesPerBuffer, int32_t bufferCount,
                          float boost)
{
    // Refuses a count outside 1..kMaxBuffers, an empty buffer, a second Open and a missing device.
    if (bufferCount < 1 || bufferCount > kMaxBuffers || framesPerBuffer < 1) return 0;
    if (opened || !device) return 0;
    playing = 0;
    this->framesPerBuffer = framesPerBuffer;
    this->bufferCount = bufferCount;
    if (!Init(sampleRate, bitsPerSample, framesPerBuffer, boost)) return 0;
    // One frame is 1/50 s of sound, so 2 frames at 44100 Hz and 16 bits give 2 x 88200 / 50 = 3528
    // bytes.
    bytesPerBuffer = framesPerBuffer * (sampleRate * bitsPerSample / 8) / 50;
    if (!device->Open(sampleRate, bitsPerSample)) return 0;
    // A pass of the thread sleeps framesPerBuffer x 20 ms, so the reopen interval is counted in
    // passes, at least one.
    const int32_t passMs = framesPerBuffer * 20;
    reopen = LostDeviceRetry(std::max(1, WaveDevice::kReopenIntervalMs / passMs));

    for (int32_t i = 0; i < bufferCount; ++i) {
        WaveBuffer& buffer = buffers[i];
        // The zeroed buffer starts silent; if an allocation fails, the buffers made so far are
        // freed and the device is closed again.
        buffer.dataMemory.reset(new (std::nothrow) uint8_t[static_cast<size_t>(bytesPerBuffer)]());
        if (!buffer.dataMemory) {
            ReleaseBuffers();
            device->Close();
            return 0;
        }
        buffer.data = buffer.dataMemory.get();
        buffer.header.data = buffer.data;
        buffer.header.length = static_cast<uint32_t>(bytesPerBuffer);
        // Fresh headers read done, so the first refill fills every buffer.
        buffer.header.flags = WaveHeader::kDone;
        buffer.prepared = 0;
    }
    opened = true;
    return 1;
}

int32_t ZelkWaveOut::Close()
{
    if (!opened) return 0;
    // After the reset, each buffer is polled every 20 ms until it reads done, and only then
    // unprepared and freed.
    if (!device->Reset()) return 0;
    for (int32_t i = 0; i < bufferCount; ++i) {
        device->PollDone();
        while (!buffers[i].header.Done()) {
            SleepMilliseconds(20);
            device->PollDone();
        }
    }
    for (int32_t i = 0; i < bufferCount; ++i) {
        // Any failure returns 0 with opened still true, so Close can be called again.
        if (buffers[i].prepared && !device->Unprepare(buffers[i].header)) return 0;
    }
    if (!device->Close()) return 0;
    ReleaseBuffers();
    opened = false;
    playing = 0;
    return 1;
}

void ZelkWaveOut::ReleaseBuffers()
{
    for (WaveBuffer& buffer : buffers) {
        buffer.dataMemory.reset();
        buffer.data = nullptr;
        buffer.header.data = nullptr;
        buffer.prepared = 0;
    }
}

int32_t ZelkWaveOut::StartBackgroundPlay()
{
    // A host that plays the songs in a place of its own is the background
    // play: there is nothing for a thread here to render.
    if (songHost) return 1;
    if (playbackThread.Running()) return 0;
    stopRequested = 0;
    return playbackThread.Start(&ZelkWaveOut::RunPlaybackThread, this) ? 1 : 0;
}

int32_t ZelkWaveOut::StopBackgroundPlay()
{
    if (!playbackThread.Running()) return 1; // no thread: nothing would acknowledge
    // The thread clears stopRequested as it leaves; this waits for that, sleeping half a pass at a
    // time, before joining.
    stopRequested = 1;
    while (stopRequested.load() != 0) SleepMilliseconds(framesPerBuffer * 20 / 2);
    playbackThread.Join();
    return 1;
}

void ZelkWaveOut::RunPlaybackThread(void* output)
{
    static_cast<ZelkWaveOut*>(output)->PlaybackThread();
}

void ZelkWaveOut::PlaybackThread()
{
    RaiseCurrentThreadPriority(); // refused for ordinary users: play on at normal priority
    while (stopRequested.load() == 0) {
        if (playing.load()) RefillBuffers();
        // One pass per buffer length: with 2 frames the thread wakes every 40 ms.
        SleepMilliseconds(framesPerBuffer * 20);
    }
    stopRequested = 0; // the acknowledgement StopBackgroundPlay waits for
}

void ZelkWaveOut::RefillBuffers()
{
    if (!DeviceReady()) return;
    device->PollDone();
    for (int32_t i = 0; i < bufferCount; ++i) {
        WaveBuffer& buffer = buffers[i];
        // A buffer still playing is skipped. The lock is held per buffer, so a song switch can
        // come between two buffers of one pass.
        if (!buffer.header.Done()) continue;
        PlatformLockHold hold(refillLock);
        if (!playing.load()) return; // stopped between two buffers
        if (buffer.prepared) {
            device->Unprepare(buffer.header);
            buffer.prepared = 0;
        }
        RenderBuffer();
        QueueBuffer(i);
    }
}

// False while the device is lost.  The reopen runs under the lock, apart
// from every device call of the window thread.
bool ZelkWaveOut::DeviceReady()
{
    PlatformLockHold hold(refillLock);
    // Each call advances refillPasses, the count the retry uses to space its reopen tries.
    return reopen.Ready(*device, refillPasses++);
}

void ZelkWaveOut::QueueBuffer(int32_t index)
{
    WaveBuffer& buffer = buffers[index];
    const int32_t bytesPerSample = bitsPerSample / 8;
    // The number of sums to convert: 3528 bytes at 16 bits are 1764 samples.
    const int32_t count = bytesPerSample > 0 ? bytesPerBuffer / bytesPerSample : 0;
    if (bitsPerSample == 16) {
        for (int32_t i = 0; i < count; ++i) {
            const auto sample = static_cast<uint16_t>(SumToSample16(mixBuffer[i]));
            buffer.data[2 * i] = static_cast<uint8_t>(sample & 0xFF); // little-endian
            buffer.data[2 * i + 1] = static_cast<uint8_t>(sample >> 8);
        }
    } else if (bitsPerSample == 8) {
        ConvertSums8(mixBuffer.get(), static_cast<size_t>(count), buffer.data);
    }
    buffer.header.data = buffer.data;
    buffer.header.length = static_cast<uint32_t>(bytesPerBuffer);
    // Clearing the flags makes the header read not done until the device marks it played, so the
    // next refill skips it until then.
    buffer.header.flags = 0;
    device->Prepare(buffer.header);
    buffer.prepared = 1;
    device->Write(buffer.header);
}

int32_t ZelkWaveOut::StopLocked()
{
    playing = 0;
    // Playing is cleared even when the device is not open; 1 comes only from an open device that
    // reset.
    return opened && device->Reset() ? 1 : 0;
}

int32_t ZelkWaveOut::PlaySongLocked(SongPlayer* song, int32_t startedSubsong)
{
    if (!StopLocked()) return 0;
    if (!song) return 0;
    player = song; // before playing, so the thread never renders without a player
    playing = 1;
    // The host hears of the song after the output has switched to it.
    if (songHost) songHost->PlaySong(song, startedSubsong);
    return 1;
}

int32_t ZelkWaveOut::PlaySong(SongPlayer* song)
{
    PlatformLockHold hold(refillLock);
    return PlaySongLocked(song, SongHost::kAsItStands);
}

int32_t ZelkWaveOut::SwitchSong(SongPlayer* song, int32_t subsong)
{
    PlatformLockHold hold(refillLock);
    // The subsong is started before anything is stopped, so a refused song leaves the current one
    // playing.
    if (!song || !song->InitSubsong(subsong)) return 0;
    return PlaySongLocked(song, subsong);
}

int32_t ZelkWaveOut::PlayingPosition()
{
    PlatformLockHold hold(refillLock);
    SongPlayer* song = player.load();
    return playing.load() && song ? song->CurrentPosition() : -1;
}

int32_t ZelkWaveOut::Stop()
{
    PlatformLockHold hold(refillLock);
    return StopLocked();
}

int32_t ZelkWaveOut::Pause()
{
    PlatformLockHold hold(refillLock);
    return opened && device->Pause() ? 1 : 0;
}

int32_t ZelkWaveOut::Resume()
{
    PlatformLockHold hold(refillLock);
    return opened && device->Restart() ? 1 : 0;
}

int32_t ZelkWaveOut::SetVolume(int32_t volume)
{
    if (volume < 0) volume = 0;
    if (volume > 64) volume = 64;
    // 0..64 becomes 0..63 (64 gives 63, 32 gives 31), then sits in the top six bits of each 16-bit
    // half: 63 gives 0xFC00FC00.
    const auto level = static_cast<uint32_t>(volume * 63 / 64);
    const uint32_t word = (level | level << 16) << 10; // the same level on both channels
    PlatformLockHold hold(refillLock);
    return opened && device->SetVolume(word) ? 1 : 0;
}

int32_t ZelkWaveOut::Reserved(int32_t, int32_t)
{
    // Does nothing and always reports 0.
    return 0;
}
