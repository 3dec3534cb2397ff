#include "platform/mp4_audio.h"

#include <algorithm>

extern "C" {
#include <libavutil/mathematics.h>
}

namespace davoravevor {
namespace {

constexpr int64_t kFrame = kAacFrameSamples;
constexpr int64_t kTolerance = kFrame * 3 / 4;  // under a frame, so that one lost frame is noticed through jitter
constexpr int64_t kRounding = kFrame / 8;       // of a time that was given in milliseconds

constexpr int64_t kSilentFramesPerPicture = 4;
constexpr int64_t kMaxSilentFrames = 1 << 16;

// A single-channel and a channel-pair element without any band, each followed by the end element.
constexpr uint8_t kMonoSilence[] = {0x00, 0xC8, 0x00, 0x07};
constexpr uint8_t kStereoSilence[] = {0x21, 0x00, 0x03, 0x20, 0x64, 0x1C};

}  // namespace

bool Mp4Audio::Write(Mp4Container& container, const AacConfig& config, Bytes frame, int64_t time) {
  if (config_ ? config != *config_ : !container.SetAudioFormat(config)) return false;
  config_ = config;

  // Frames that came with one time follow each other.
  const int64_t given = av_rescale(time, config.rate(), 1'000'000);
  const int64_t wanted = given == last_given_ ? last_wanted_ + kFrame : given;
  last_given_ = given;
  last_wanted_ = wanted;

  if (!last_written_) {
    // The track begins up to a frame before the picture, so that whole frames lead exactly to this one.
    if (wanted < -kFrame - kRounding) return true;
    end_ = wanted > 0 ? -(-wanted & (kFrame - 1)) : std::max(wanted, -kFrame);
  } else if (wanted < *last_written_ - config.rate()) {
    return true;
  }
  if ((!last_written_ || wanted - end_ > kTolerance) && !FillUpTo(container, wanted)) return false;
  return Append(container, frame, std::min(end_, wanted + kTolerance));
}

void Mp4Audio::OnPicture() {
  silent_frames_left_ = std::min(silent_frames_left_ + kSilentFramesPerPicture, kMaxSilentFrames);
}

bool Mp4Audio::FillUpTo(Mp4Container& container, int64_t time) {
  const Bytes silence = config_->channels() == 2 ? Bytes(kStereoSilence) : Bytes(kMonoSilence);
  const int64_t missing = (time - end_ + kFrame / 2) / kFrame;
  if (missing <= 0) return true;
  if (missing <= silent_frames_left_) {
    silent_frames_left_ -= missing;
    for (int64_t i = 0; i < missing; ++i) {
      if (!Append(container, silence, end_)) return false;
    }
    return true;
  }
  while (end_ < time) {
    const int64_t start = end_;
    if (!Append(container, silence, start)) return false;
    end_ = std::min(time, start + Mp4Container::kMaxStep);
  }
  return true;
}

bool Mp4Audio::Append(Mp4Container& container, Bytes frame, int64_t time) {
  if (last_written_) time = std::clamp(time, *last_written_ + 1, *last_written_ + Mp4Container::kMaxStep);
  last_written_ = time;
  end_ += kFrame;
  return container.Write(Mp4Container::Track::kAudio, frame, time, kFrame);
}

}  // namespace davoravevor
