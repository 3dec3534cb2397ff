/*
 * Converts frames with a scaler that is kept between calls, so that a run of alike frames pays for
 * set-up once. ToI420 describes the frame, Prepare rebuilds the scaler when the description has
 * changed, and the picture is drawn into pooled planes that then move into the caller's frame.
 * Calls share this state without a lock.
 */
#include "platform/frame_converter.h"

#include <utility>

extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace davoravevor {
namespace {

// The scaler prints a warning for formats that carry their range in their name.
AVPixelFormat WithoutRange(int format) {
  if (format == AV_PIX_FMT_YUVJ420P) return AV_PIX_FMT_YUV420P;
  if (format == AV_PIX_FMT_YUVJ422P) return AV_PIX_FMT_YUV422P;
  if (format == AV_PIX_FMT_YUVJ444P) return AV_PIX_FMT_YUV444P;
  return static_cast<AVPixelFormat>(format);
}

}  // namespace

void CFrameConverter::ScalerDeleter::operator()(SwsContext* scaler) const {
  sws_freeContext(scaler);
}

bool CFrameConverter::Prepare(const Source& source) {
  // A failed set-up leaves `scaler_` null, so the same source is tried again.
  if (scaler_ && source == source_) return true;
  source_ = source;
  scaler_.reset(sws_isSupportedInput(source.format) ? sws_alloc_context() : nullptr);
  if (!scaler_) return false;

  const std::pair<const char*, int> options[] = {
      {"srcw", source.width},
      {"srch", source.height},
      {"src_format", source.format},
      {"src_range", source.full_range},
      {"dstw", source.width},
      {"dsth", source.height},
      {"dst_format", AV_PIX_FMT_YUV420P},
      {"sws_flags", SWS_BICUBIC},
      {"dst_v_chr_pos", 128},  // halfway between two rows of luma
  };
  // The options must be in place before sws_init_context, which reads them.
  for (const auto& [name, value] : options) av_opt_set_int(scaler_.get(), name, value, 0);
  if (sws_init_context(scaler_.get(), nullptr, nullptr) < 0) {
    scaler_.reset();
    return false;
  }
  // Set-up takes every grey picture for one of full range.
  const int* const bt601 = sws_getCoefficients(SWS_CS_ITU601);
  constexpr int kUnity = 1 << 16;
  // The zeros ask for limited output range and unchanged brightness; kUnity is 1.0 in 16.16 fixed
  // point, for contrast and saturation.
  sws_setColorspaceDetails(scaler_.get(), bt601, source.full_range, bt601, 0, 0, kUnity, kUnity);
  return true;
}

bool CFrameConverter::ToI420(AVFrame* frame) {
  const Source source = {frame->width, frame->height, WithoutRange(frame->format),
                         frame->color_range == AVCOL_RANGE_JPEG};
  if (!converted_ || !Prepare(source) || !pool_.Allocate(converted_.get(), frame->width, frame->height)) return false;

  sws_scale(scaler_.get(), frame->data, frame->linesize, 0, frame->height, converted_->data, converted_->linesize);
  // The unref below drops the frame's other properties.
  converted_->pts = frame->pts;
  converted_->key_frame = frame->key_frame;
  av_frame_unref(frame);
  av_frame_move_ref(frame, converted_.get());
  return true;
}

}  // namespace davoravevor
