/*
 * Encodes 16-bit PCM to AAC through libavcodec. InitEncoder opens the codec and sends it one
 * silent block. After that each full block is converted to float, sent, and answered by one
 * packet, which is appended to the output behind an ADTS header unless raw frames are wanted.
 */
#include "audio/codecs/aenc_aac.h"

#include <algorithm>
#include <array>

extern "C" {
#include <libavutil/opt.h>
}

#include "audio/codecs/adts.h"
#include "foundation/log.h"

namespace davoravevor {
namespace {

constexpr int kBitsPerSample = 3;
constexpr int kMaxBitRate = 64000;

}  // namespace

bool CAENCFdkaac::InitEncoder() {
  // Drops the old codec and any held PCM, so that a second call starts a new stream.
  Close();
  // libavcodec gives nothing for its first block, so that one is silence of our own.
  if (!Open() || !Send(std::array<int16_t, kAacFrameSamples>())) {
    Log(kLogTrace, "%s Unable to initialize the encoder", "CAENCFdkaac::InitEncoder");
    Close();
    return false;
  }
  // Blocks get their size only after success. Until then it is 0, EncodeBlocks finds no block, and
  // Send is not reached without a context.
  InitInputBuffer(kAacFrameSamples * sizeof(int16_t));
  return true;
}

bool CAENCFdkaac::Open() {
  const int rate = static_cast<int>(GetAacSampleRate(GetCodecType()));
  const auto rate_index = AacIndexOfRate(rate);
  const AVCodec* codec = avcodec_find_encoder_by_name("aac");
  // A rate without an index could not be written in the ADTS header.
  if (!rate_index || !codec) return false;
  rate_index_ = *rate_index;

  context_ = MakeCodecContext(codec);
  frame_ = MakeFrame();
  packet_ = MakePacket();
  if (!context_ || !frame_ || !packet_) return false;

  context_->profile = FF_PROFILE_AAC_LOW;
  // 8000 Hz gives 24000 bit/s and 16000 Hz gives 48000. 22050 Hz would give 66150 and is held at
  // 64000.
  context_->bit_rate = std::min(kBitsPerSample * rate, kMaxBitRate);
  context_->flags |= AV_CODEC_FLAG_BITEXACT;  // keeps the encoder's name out of the frames
  context_->sample_rate = rate;
  context_->sample_fmt = AV_SAMPLE_FMT_FLTP;
  av_channel_layout_default(&context_->ch_layout, 1);
  // At these bit rates the fast search comes closer to the source than the default one, and no band needs to be
  // replaced by noise.
  av_opt_set(context_->priv_data, "aac_coder", "fast", 0);
  av_opt_set_int(context_->priv_data, "aac_pns", 0, 0);
  av_opt_set_int(context_->priv_data, "aac_tns", temporal_noise_shaping_, 0);

  // av_frame_get_buffer works out the buffer size from these three fields, so they have to be set
  // before it.
  frame_->format = context_->sample_fmt;
  frame_->nb_samples = kAacFrameSamples;
  av_channel_layout_default(&frame_->ch_layout, 1);
  return avcodec_open2(context_.get(), codec, nullptr) == 0 && av_frame_get_buffer(frame_.get(), 0) == 0;
}

void CAENCFdkaac::Close() {
  context_.reset();
  frame_.reset();
  packet_.reset();
  InitInputBuffer(0);
}

bool CAENCFdkaac::Send(Samples block) {
  // The encoder may still hold a reference to the buffer of the last block. In that case this
  // gives the frame a new one.
  if (av_frame_make_writable(frame_.get()) != 0) return false;
  // The format is planar, so the one channel lies in the first plane. A sample of 16384 becomes
  // 0.5.
  std::ranges::transform(block, reinterpret_cast<float*>(frame_->data[0]),
                         [](int16_t sample) { return sample / 32768.0f; });
  return avcodec_send_frame(context_.get(), frame_.get()) == 0;
}

bool CAENCFdkaac::FdkEncAac(Samples block, std::vector<uint8_t>* out) {
  if (!Send(block) || avcodec_receive_packet(context_.get(), packet_.get()) != 0) {
    Log(kLogTrace, "%s Encoding aac failed", "CAENCFdkaac::FdkEncAac");
    return false;
  }
  if (!IsRaw()) {
    const auto header = MakeAdtsHeader(rate_index_, 1, packet_->size);
    out->insert(out->end(), header.begin(), header.end());
  }
  out->insert(out->end(), packet_->data, packet_->data + packet_->size);
  return true;
}

bool CAENCFdkaac::EncodeFrame(Bytes pcm, std::vector<uint8_t>* out) {
  return EncodeBlocks(pcm, [&](Samples block) { return FdkEncAac(block, out); });
}

}  // namespace davoravevor
