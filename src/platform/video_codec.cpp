#include "platform/video_codec.h"

#include <algorithm>
#include <limits>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace davoravevor {
namespace {

bool IsOnDevice(const AVFrame& frame) {
  return av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format))->flags & AV_PIX_FMT_FLAG_HWACCEL;
}

}  // namespace

std::unique_ptr<CVideoCodec> CVideoCodec::Open(VideoStandard standard, int threads) {
  const AVCodec* decoder = avcodec_find_decoder(standard == VideoStandard::kH265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
  std::unique_ptr<CVideoCodec> codec(new (std::nothrow) CVideoCodec);
  if (!decoder || !codec || !codec->packet_ || !codec->frame_) return nullptr;

  codec->context_ = MakeCodecContext(decoder);
  if (!codec->context_) return nullptr;
  codec->context_->thread_count = threads;
  codec->context_->thread_type = FF_THREAD_SLICE;
  if (avcodec_open2(codec->context(), decoder, nullptr) < 0) return nullptr;
  return codec;
}

// The bit readers run past the end of a packet, so it has to be followed by zeros.
bool CVideoCodec::FillPacket(Bytes unit) {
  AVBufferRef*& buffer = packet_->buf;
  const size_t size = unit.size() + AV_INPUT_BUFFER_PADDING_SIZE;
  if (!buffer || buffer->size < size || !av_buffer_is_writable(buffer)) {
    av_buffer_unref(&buffer);
    if (!(buffer = av_buffer_alloc(size))) return false;
  }
  std::fill_n(std::ranges::copy(unit, buffer->data).out, AV_INPUT_BUFFER_PADDING_SIZE, 0);
  packet_->data = buffer->data;
  packet_->size = static_cast<int>(unit.size());
  return true;
}

int CVideoCodec::Send(Bytes unit, uint64_t stamp, bool key) {
  constexpr size_t kLargestUnit = std::numeric_limits<int>::max() - AV_INPUT_BUFFER_PADDING_SIZE;
  if (unit.empty() || unit.size() > kLargestUnit) return AVERROR(EINVAL);  // an empty packet would end the stream
  if (!FillPacket(unit)) return AVERROR(ENOMEM);

  // One key frame after another may be a jump in either direction. Unless it is an IDR picture, the decoder would
  // relate its order count to the last one's, and drop it or begin to reorder.
  if (draining_ || (key && only_key_is_out_)) Flush();
  only_key_is_out_ = false;

  packet_->pts = stamps_.Add(stamp, key);
  packet_->flags = key ? AV_PKT_FLAG_KEY : 0;
  const int result = avcodec_send_packet(context(), packet_.get());
  if (result < 0) stamps_.Drop(packet_->pts);
  reorder_delay_ = std::max(reorder_delay_, context_->has_b_frames);
  return result;
}

const AVFrame* CVideoCodec::Receive() {
  while (avcodec_receive_frame(context(), frame_.get()) == 0) {
    only_key_is_out_ = frame_->pts == packet_->pts && (packet_->flags & AV_PKT_FLAG_KEY);
    frame_->pts = static_cast<int64_t>(stamps_.Take(frame_->pts, reorder_delay_ > 0));
    if (IsI420(*frame_) || IsOnDevice(*frame_) || converter_.ToI420(frame_.get())) return frame_.get();
  }
  return nullptr;
}

const AVFrame* CVideoCodec::Drain() {
  if (!draining_) avcodec_send_packet(context(), nullptr);
  draining_ = true;
  const AVFrame* frame = Receive();
  if (!frame) Flush();
  return frame;
}

void CVideoCodec::Flush() {
  avcodec_flush_buffers(context());
  stamps_ = {};
  reorder_delay_ = context_->has_b_frames;
  draining_ = only_key_is_out_ = false;
}

}  // namespace davoravevor
