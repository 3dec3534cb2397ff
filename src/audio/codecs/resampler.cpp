/*
 * Averages interleaved channels into mono and passes the result through libsamplerate when the
 * rates differ. The whole input is mixed into `mono_` before anything is written, which lets `in`
 * and `out` share memory. The converter in `state_` keeps its filter history between calls, so
 * successive blocks join up while the ratio stays the same.
 */
#include "audio/codecs/resampler.h"

#include <samplerate.h>

#include <array>
#include <numeric>

#include "foundation/log.h"

namespace davoravevor {
namespace {

size_t WriteClipped(std::span<const float> values, MutableSamples out) {
  values = values.first(std::min(values.size(), out.size()));
  std::ranges::transform(values, out.begin(), ClipSample);
  return values.size();
}

}  // namespace

void CResampler::Deleter::operator()(SRC_STATE* state) const {
  src_delete(state);
}

bool CResampler::Prepare(double ratio) {
  // After a failed src_new the state is null, so creation is tried again even for the same ratio.
  if (!state_ || ratio != ratio_) {
    int error = 0;
    state_.reset(src_new(SRC_SINC_FASTEST, 1, &error));
    ratio_ = ratio;
  }
  return state_ != nullptr;
}

size_t CResampler::Convert(Samples in, uint16_t channels, uint32_t from_rate, uint32_t to_rate, MutableSamples out) {
  if (channels == 0 || from_rate == 0 || in.size() < channels) return 0;
  // Samples short of a full frame are dropped: 5 in stereo make 2 frames.
  mono_.resize(in.size() / channels);
  for (size_t i = 0; i < mono_.size(); ++i) {
    const Samples frame = in.subspan(i * channels, channels);
    mono_[i] = std::accumulate(frame.begin(), frame.end(), 0.0f) / channels;
  }
  if (from_rate == to_rate) return WriteClipped(mono_, out);
  if (!Prepare(static_cast<double>(to_rate) / from_rate)) return 0;

  std::array<float, 1024> converted;
  SRC_DATA data = {};
  data.data_in = mono_.data();
  data.input_frames = static_cast<long>(mono_.size());
  data.data_out = converted.data();
  data.output_frames = converted.size();
  data.src_ratio = ratio_;

  size_t written = 0;
  // A full buffer may mean that more output is waiting, even with no input left. Otherwise the
  // loop needs input that is still being used up, so a call without progress ends it. A full `out`
  // doesn't, and the filter still sees the whole block.
  do {
    if (const int error = src_process(state_.get(), &data)) {
      Log(kLogTrace, "%s src_process nError:%s", "CADEC::SamplerateTransform", src_strerror(error));
      break;
    }
    written += WriteClipped(std::span(converted).first(data.output_frames_gen), out.subspan(written));
    data.data_in += data.input_frames_used;
    data.input_frames -= data.input_frames_used;
  } while (data.output_frames_gen == data.output_frames || (data.input_frames > 0 && data.input_frames_used > 0));
  if (written == 0) Log(kLogTrace, "%s src_process m_src_data.output_frames_gen=0", "CADEC::SamplerateTransform");
  return written;
}

}  // namespace davoravevor
