// The element is a GstVideoEncoder: the base class keeps the frames' times
// and the output's caps, this file feeds OpenH264 and turns its NAL units
// (each after a start code) into length-prefixed ones.  The streaming
// thread of the element calls it; OpenH264 runs its own threads inside.
#include "tools/video/H264Encoder.h"

#include <gst/video/gstvideoencoder.h>
#include <gst/video/video.h>
#include <wels/codec_api.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// NAL unit types, from the low five bits of a unit's first byte, of the sequence and picture
// parameter sets. These go into codec_data and are kept out of the picture buffers.
constexpr int kNalSps = 7;
constexpr int kNalPps = 8;

// A NAL unit of OpenH264's output without its start code.
struct Nal {
    const uint8_t* data;
    size_t size;
    // An empty unit reads as type 0, which matches neither parameter set.
    int Type() const { return size > 0 ? data[0] & 0x1F : 0; }
};

// Skips up to four zero bytes and then a 1. With 00 00 00 01 67, skip stops at 3 on the 1 and
// becomes 4, so the unit starts at 0x67. If no 1 follows the zeros, nothing is skipped and the
// whole range is kept.
Nal WithoutStartCode(const uint8_t* data, int size)
{
    int skip = 0;
    while (skip < size && skip < 4 && data[skip] == 0) ++skip;
    if (skip < size && data[skip] == 1) ++skip; // 00 00 01 or 00 00 00 01
    else skip = 0;
    return {data + skip, static_cast<size_t>(size - skip)};
}

// Calls f with every NAL unit of an encoded picture.
template <typename Each>
void ForEachNal(const SFrameBSInfo& info, Each each)
{
    // Within a layer, the units lie back to back in pBsBuf. Each length in pNalLengthInByte counts
    // the unit's start code, so `at` moves by that full length.
    for (int layer = 0; layer < info.iLayerNum; ++layer) {
        const SLayerBSInfo& bits = info.sLayerInfo[layer];
        const uint8_t* at = bits.pBsBuf;
        for (int n = 0; n < bits.iNalCount; ++n) {
            each(WithoutStartCode(at, bits.pNalLengthInByte[n]));
            at += bits.pNalLengthInByte[n];
        }
    }
}

// The avcC record of ISO/IEC 14496-15 from one SPS and one PPS.
GstBuffer* CodecData(const Nal& sps, const Nal& pps)
{
    // Version 1, then the SPS's profile, compatibility and level bytes (1..3 after its header
    // byte). 0xFF says lengths take four bytes, as HandleFrame writes them, and 0xE1 says one SPS
    // follows. SetFormat only passes an SPS of at least 4 bytes, so bytes 1..3 exist.
    std::vector<uint8_t> record = {1, sps.data[1], sps.data[2], sps.data[3], 0xFF, 0xE1};
    record.push_back(static_cast<uint8_t>(sps.size >> 8));
    record.push_back(static_cast<uint8_t>(sps.size));
    record.insert(record.end(), sps.data, sps.data + sps.size);
    record.push_back(1);
    record.push_back(static_cast<uint8_t>(pps.size >> 8));
    record.push_back(static_cast<uint8_t>(pps.size));
    record.insert(record.end(), pps.data, pps.data + pps.size);
    // The buffer gets its own copy, so the vector may go when the function returns.
    return gst_buffer_new_memdup(record.data(), record.size());
}

} // namespace

// The parent comes first, so a GstVideoEncoder pointer to the element is also a pointer to this.
// encoder and input are null until SetFormat succeeds, and CloseEncoder nulls them again.
struct ZelkH264Enc {
    GstVideoEncoder parent;
    ISVCEncoder* encoder;
    GstVideoCodecState* input;
};

struct ZelkH264EncClass {
    GstVideoEncoderClass parent_class;
};

// Defines zelk_h264_enc_get_type, which calls the class_init and init functions below.
G_DEFINE_TYPE(ZelkH264Enc, zelk_h264_enc, GST_TYPE_VIDEO_ENCODER)

namespace {

// Only I420 is accepted, as the encoder is told to expect it in SetFormat and HandleFrame. The
// frame rate is at least 1/1, so Settings never sees a rate of zero.
GstStaticPadTemplate sinkTemplate = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("video/x-raw, format = (string) I420, width = (int) [ 16, 4096 ], height = (int) [ 16, 4096 ], "
                    "framerate = (fraction) [ 1/1, 240/1 ]"));
// These fields match the caps SetFormat builds, which add codec_data.
GstStaticPadTemplate srcTemplate = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("video/x-h264, stream-format = (string) avc, alignment = (string) au, profile = (string) high"));

ZelkH264Enc* Self(GstVideoEncoder* encoder)
{
    return reinterpret_cast<ZelkH264Enc*>(encoder);
}

// Each pointer is nulled after release, so a second call does nothing. SetFormat calls this before
// making a new encoder, and Stop calls it at the end.
void CloseEncoder(ZelkH264Enc* self)
{
    if (self->encoder) {
        self->encoder->Uninitialize();
        WelsDestroySVCEncoder(self->encoder);
        self->encoder = nullptr;
    }
    if (self->input) {
        gst_video_codec_state_unref(self->input);
        self->input = nullptr;
    }
}

// Settings for pictures drawn on a computer: the screen-content tools, a
// quality-led rate, a picture to start from every two seconds (for seeking),
// slices for the machine's cores, and the colours said to be BT.709.
SEncParamExt Settings(ISVCEncoder* encoder, const GstVideoInfo& info)
{
    SEncParamExt settings;
    encoder->GetDefaultParams(&settings);
    // For example, 30000/1001 gives 29.97.
    const double fps = info.fps_d > 0 ? static_cast<double>(info.fps_n) / info.fps_d : 30.0;
    // hardware_concurrency may report 0; the clamp keeps the count in 1..4.
    const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    // About a tenth of a bit a pixel, which keeps the scopes' thin lines clean.
    const int bitrate = static_cast<int>(std::min(0.1 * info.width * info.height * fps, 60e6));
    settings.iUsageType = SCREEN_CONTENT_REAL_TIME;
    settings.iPicWidth = info.width;
    settings.iPicHeight = info.height;
    settings.fMaxFrameRate = static_cast<float>(fps);
    settings.iTargetBitrate = bitrate;
    settings.iMaxBitrate = UNSPECIFIED_BIT_RATE;
    settings.iRCMode = RC_QUALITY_MODE;
    settings.bEnableFrameSkip = false;
    // Two seconds of pictures, at least one: 60 at 30 fps.
    settings.uiIntraPeriod = static_cast<unsigned>(std::max(fps * 2, 1.0));
    // Fixed parameter-set IDs keep the one SPS and PPS in codec_data valid for every picture.
    settings.eSpsPpsIdStrategy = CONSTANT_ID;
    settings.iEntropyCodingModeFlag = 1; // CABAC
    settings.iMultipleThreadIdc = static_cast<unsigned short>(threads);
    settings.iSpatialLayerNum = 1;
    settings.iTemporalLayerNum = 1;
    SSpatialLayerConfig& layer = settings.sSpatialLayers[0];
    layer.iVideoWidth = info.width;
    layer.iVideoHeight = info.height;
    layer.fFrameRate = static_cast<float>(fps);
    layer.iSpatialBitrate = bitrate;
    layer.iMaxSpatialBitrate = UNSPECIFIED_BIT_RATE;
    layer.uiProfileIdc = PRO_HIGH;
    // One slice per thread when there is more than one thread.
    layer.sSliceArgument.uiSliceMode = threads > 1 ? SM_FIXEDSLCNUM_SLICE : SM_SINGLE_SLICE;
    layer.sSliceArgument.uiSliceNum = static_cast<unsigned>(threads);
    layer.bVideoSignalTypePresent = true;
    layer.uiVideoFormat = 5; // unspecified
    layer.bFullRange = false;
    layer.bColorDescriptionPresent = true;
    layer.uiColorPrimaries = 1; // BT.709
    layer.uiTransferCharacteristics = 1;
    layer.uiColorMatrix = 1;
    return settings;
}

// Runs for each new input format. It rebuilds the encoder from nothing and asks for the parameter
// sets at once, so codec_data is in the output caps before any picture.
gboolean SetFormat(GstVideoEncoder* base, GstVideoCodecState* state)
{
    ZelkH264Enc* self = Self(base);
    CloseEncoder(self);
    if (WelsCreateSVCEncoder(&self->encoder) != 0 || !self->encoder) {
        GST_ELEMENT_ERROR(base, LIBRARY, INIT, ("OpenH264 could not make an encoder"), (nullptr));
        return FALSE;
    }
    int quiet = WELS_LOG_QUIET; // failures are reported as the element's errors
    self->encoder->SetOption(ENCODER_OPTION_TRACE_LEVEL, &quiet);
    const SEncParamExt settings = Settings(self->encoder, state->info);
    int format = videoFormatI420;
    SFrameBSInfo headers{};
    if (self->encoder->InitializeExt(&settings) != cmResultSuccess ||
        self->encoder->SetOption(ENCODER_OPTION_DATAFORMAT, &format) != cmResultSuccess ||
        self->encoder->EncodeParameterSets(&headers) != cmResultSuccess) {
        GST_ELEMENT_ERROR(base, LIBRARY, SETTINGS,
                          ("OpenH264 refused %dx%d at %d/%d frames a second", state->info.width, state->info.height,
                           state->info.fps_n, state->info.fps_d),
                          (nullptr));
        return FALSE;
    }
    // Keeps the last SPS of at least 4 bytes and the last PPS among the headers.
    Nal sps{nullptr, 0}, pps{nullptr, 0};
    ForEachNal(headers, [&](const Nal& nal) {
        if (nal.Type() == kNalSps && nal.size >= 4) sps = nal;
        if (nal.Type() == kNalPps) pps = nal;
    });
    if (!sps.data || !pps.data) {
        GST_ELEMENT_ERROR(base, LIBRARY, ENCODE, ("OpenH264 gave no parameter sets"), (nullptr));
        return FALSE;
    }
    // The input state is kept for HandleFrame to map pictures with. It is taken only once the
    // parameter sets are in hand.
    self->input = gst_video_codec_state_ref(state);
    GstBuffer* codecData = CodecData(sps, pps);
    GstCaps* caps =
        gst_caps_new_simple("video/x-h264", "stream-format", G_TYPE_STRING, "avc", "alignment", G_TYPE_STRING, "au",
                            "profile", G_TYPE_STRING, "high", "codec_data", GST_TYPE_BUFFER, codecData, nullptr);
    // The caps hold their own reference to the buffer.
    gst_buffer_unref(codecData);
    // The base class takes the caps. The returned state is not needed here, so it is released.
    GstVideoCodecState* output = gst_video_encoder_set_output_state(base, caps, state);
    gst_video_codec_state_unref(output);
    return gst_video_encoder_negotiate(base);
}

// The frame reference is owned here: every path either releases it or hands it to
// gst_video_encoder_finish_frame.
GstFlowReturn HandleFrame(GstVideoEncoder* base, GstVideoCodecFrame* frame)
{
    ZelkH264Enc* self = Self(base);
    // No format has been set yet, or Stop has closed the encoder.
    if (!self->encoder || !self->input) {
        gst_video_codec_frame_unref(frame);
        return GST_FLOW_NOT_NEGOTIATED;
    }
    GstVideoFrame picture;
    // Mapping with the negotiated info gives the planes and strides of the I420 picture.
    if (!gst_video_frame_map(&picture, &self->input->info, frame->input_buffer, GST_MAP_READ)) {
        gst_video_codec_frame_unref(frame);
        return GST_FLOW_ERROR;
    }
    SSourcePicture source{};
    source.iColorFormat = videoFormatI420;
    source.iPicWidth = GST_VIDEO_FRAME_WIDTH(&picture);
    source.iPicHeight = GST_VIDEO_FRAME_HEIGHT(&picture);
    for (int plane = 0; plane < 3; ++plane) {
        source.iStride[plane] = GST_VIDEO_FRAME_PLANE_STRIDE(&picture, plane);
        source.pData[plane] = static_cast<unsigned char*>(GST_VIDEO_FRAME_PLANE_DATA(&picture, plane));
    }
    // Presentation time in nanoseconds, passed as milliseconds.
    source.uiTimeStamp = static_cast<long long>(frame->pts / GST_MSECOND);
    if (GST_VIDEO_CODEC_FRAME_IS_FORCE_KEYFRAME(frame)) self->encoder->ForceIntraFrame(true);
    SFrameBSInfo info{};
    const int result = self->encoder->EncodeFrame(&source, &info);
    // The planes are needed only while EncodeFrame reads them.
    gst_video_frame_unmap(&picture);
    if (result != cmResultSuccess) {
        gst_video_codec_frame_unref(frame);
        GST_ELEMENT_ERROR(base, STREAM, ENCODE, ("OpenH264 could not encode a picture (%d)", result), (nullptr));
        return GST_FLOW_ERROR;
    }
    // Finishing without an output buffer drops the frame in the base class.
    if (info.eFrameType == videoFrameTypeSkip) return gst_video_encoder_finish_frame(base, frame); // dropped

    // Each NAL unit after its length; the parameter sets are in codec_data.
    size_t size = 0;
    // The first pass sums the sizes, with 4 bytes of length for each unit, so a single buffer
    // holds every unit.
    ForEachNal(info, [&](const Nal& nal) {
        if (nal.Type() != kNalSps && nal.Type() != kNalPps) size += 4 + nal.size;
    });
    frame->output_buffer = gst_video_encoder_allocate_output_buffer(base, size);
    GstMapInfo map;
    if (!frame->output_buffer || !gst_buffer_map(frame->output_buffer, &map, GST_MAP_WRITE)) {
        gst_video_codec_frame_unref(frame);
        return GST_FLOW_ERROR;
    }
    uint8_t* out = map.data;
    ForEachNal(info, [&](const Nal& nal) {
        if (nal.Type() == kNalSps || nal.Type() == kNalPps) return;
        const auto length = static_cast<uint32_t>(nal.size);
        // Big-endian, four bytes, as the 0xFF in the avcC record declares.
        out[0] = static_cast<uint8_t>(length >> 24);
        out[1] = static_cast<uint8_t>(length >> 16);
        out[2] = static_cast<uint8_t>(length >> 8);
        out[3] = static_cast<uint8_t>(length);
        std::memcpy(out + 4, nal.data, nal.size);
        out += 4 + nal.size;
    });
    gst_buffer_unmap(frame->output_buffer, &map);
    // Only IDR pictures are marked as points a reader can start decoding from.
    if (info.eFrameType == videoFrameTypeIDR) GST_VIDEO_CODEC_FRAME_SET_SYNC_POINT(frame);
    return gst_video_encoder_finish_frame(base, frame);
}

gboolean Stop(GstVideoEncoder* base)
{
    CloseEncoder(Self(base));
    return TRUE;
}

} // namespace

// Adds the two pads and the element's metadata, and sets the three virtual methods the base class
// calls.
static void zelk_h264_enc_class_init(ZelkH264EncClass* klass)
{
    GstElementClass* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &sinkTemplate);
    gst_element_class_add_static_pad_template(element, &srcTemplate);
    gst_element_class_set_static_metadata(element, "H.264 encoder (OpenH264)", "Codec/Encoder/Video",
                                          "Encodes I420 pictures as H.264 with OpenH264",
                                          "The Zonatrak developers <dev@zonatrak.invalid>");
    GstVideoEncoderClass* encoder = GST_VIDEO_ENCODER_CLASS(klass);
    encoder->set_format = SetFormat;
    encoder->handle_frame = HandleFrame;
    encoder->stop = Stop;
}

static void zelk_h264_enc_init(ZelkH264Enc* self)
{
    self->encoder = nullptr;
    self->input = nullptr;
}

// A null plugin registers the element in this process alone. GST_RANK_NONE keeps automatic element
// choice from picking it, so it is used only by name. gst_init must have run.
bool RegisterH264Encoder()
{
    return gst_element_register(nullptr, kH264EncoderName, GST_RANK_NONE, zelk_h264_enc_get_type());
}
