// The screen in a browser page.
#include "platform/web/WebVideoDevice.h"

#include "platform/web/WebPage.h"

// The size is stored, and the device counts as open, only once the page reports a canvas;
// otherwise VideoFailure::Window is reported and CreateSurfaces later refuses.
bool WebVideoDevice::OpenWindow(const char*, int32_t imageWidth, int32_t imageHeight, bool)
{
    if (!PageOpenCanvas(imageWidth, imageHeight)) {
        Fail(VideoFailure::Window);
        return false;
    }
    width = imageWidth;
    height = imageHeight;
    open = true;
    return true;
}

bool WebVideoDevice::CreateSurfaces()
{
    if (!open) return false;
    // One zeroed word per pixel, 76,800 of them for a 320 x 240 image, which ShowImage turns into
    // opaque black.
    pixels.reset(new uint32_t[static_cast<size_t>(width) * static_cast<size_t>(height)]());
    ShowImage(); // black until the first frame
    return true;
}

void WebVideoDevice::LockImage(VideoImage& image)
{
    image = VideoImage{};
    if (!pixels) return;
    image.pixels = pixels.get();
    // Rows lie back to back at four bytes a pixel, so a 320-wide image has a pitch of 1280.
    image.pitch = width * 4;
    image.bitsPerPixel = 32;
}

void WebVideoDevice::ShowImage()
{
    if (!pixels) return;
    // 0x00RRGGBB words become red, green, blue, alpha bytes in place: the
    // next frame writes every word again.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    uint32_t* words = pixels.get();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t c = words[i];
        // Red and blue swap places and alpha becomes 255: 0x00112233 becomes 0xFF332211, whose
        // bytes in WebAssembly's little-endian memory read 11 22 33 FF.
        words[i] = 0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
    }
    PageShowImage(reinterpret_cast<const uint8_t*>(words), width, height);
}

bool WebVideoDevice::PollEvent(VideoEvent& event)
{
    // The ring holds queued events starting at index first, so they leave in the order they came.
    if (queued == 0) return false;
    event = queue[first];
    first = (first + 1) % kQueueLength;
    --queued;
    return true;
}

void WebVideoDevice::RequestClose()
{
    VideoEvent quit;
    quit.kind = VideoEvent::Kind::Quit;
    Push(quit);
}

void WebVideoDevice::Release()
{
    pixels.reset();
    open = false;
}

void WebVideoDevice::Push(const VideoEvent& event)
{
    // When all 64 slots are taken, the newest event is the one lost.
    if (queued == kQueueLength) return;
    queue[(first + queued) % kQueueLength] = event;
    ++queued;
}

void WebVideoDevice::PushPageEvent(int32_t kind, int32_t key, int32_t x, int32_t y)
{
    VideoEvent event;
    // Hidden and Shown also set the flag that Minimized reads; any other kind queues nothing.
    switch (kind) {
    case KeyDown: event.kind = VideoEvent::Kind::KeyDown; break;
    case KeyUp: event.kind = VideoEvent::Kind::KeyUp; break;
    case Click: event.kind = VideoEvent::Kind::Click; break;
    case Hidden:
        event.kind = VideoEvent::Kind::Minimized;
        hidden = true;
        break;
    case Shown:
        event.kind = VideoEvent::Kind::Restored;
        hidden = false;
        break;
    default: return;
    }
    event.virtualKey = key;
    event.x = x;
    event.y = y;
    Push(event);
}
