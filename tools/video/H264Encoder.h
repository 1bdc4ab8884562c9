// An H.264 video encoder element for GStreamer over the OpenH264 library,
// registered in this program alone as "zelkh264enc": I420 in, H.264 out in
// the form MP4 files hold it (stream-format avc, whole pictures, the
// parameter sets in codec_data).  Debian's GStreamer has its H.264 encoders
// only in plugin packages that pull in dozens of other libraries; OpenH264
// alone keeps .mp4 to a small, permissively licensed one.
#pragma once

inline constexpr const char* kH264EncoderName = "zelkh264enc";

// Registers the element once GStreamer is initialised; false on failure.
bool RegisterH264Encoder();
