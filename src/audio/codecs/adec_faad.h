#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "audio/codecs/adec.h"

namespace davoravevor {

// AAC through FAAD2, with or without ADTS headers. The output is stereo, and the first frame of a stream only fills
// the decoder's overlap and yields nothing.
class CADECFaad : public CADEC {
 public:
  // A rate plus one of these, as the parameter of InitDecoder, replaces the rate of the codec type.
  static constexpr uint32_t kMonoAtRate = 1000000;
  static constexpr uint32_t kStereoAtRate = 2000000;

  explicit CADECFaad(AudioCodecType codec);

  bool InitDecoder(uint32_t parameter) override;
  void UninitDecoder() override;
  size_t DecoderFrame(Bytes frame, MutableSamples out) override;
  size_t GetMaxSamples(size_t) const override { return kMaxSamples; }
  uint32_t GetMaxOutSize() const override { return kMaxSamples * sizeof(int16_t); }
  // An encoder's block of look-ahead and the decoder's of overlap.
  uint64_t GetDelayUs() const override;
  // Only the first call in the decoder's life looks at its frame.
  bool InputFirstAudioData(Bytes frame) override;

  // 0 without an ADTS header.
  static uint32_t GetAdtsFrameLength(Bytes header);

 private:
  static constexpr uint16_t kChannels = 2;
  static constexpr size_t kMaxSamples = 2 * kAacFrameSamples * kChannels;  // band replication doubles a frame

  // What FAAD2 learns from the first frame that it sees and never looks at again.
  struct StreamConfig {
    bool adts = false;
    uint32_t profile = 0;
    uint32_t rate_index = 0;
    uint32_t channels = 0;
    bool operator==(const StreamConfig&) const = default;
  };

  struct Closer {
    void operator()(void* handle) const;
  };

  void SetRate(uint32_t rate) REQUIRES(lock_);
  bool OpenHandle() REQUIRES(lock_);
  bool StartStream(const StreamConfig& config, size_t frame_bytes) REQUIRES(lock_);
  Samples AsStereo(Samples pcm, size_t channels) REQUIRES(lock_);

  CMutexLock lock_;  // InputFirstAudioData comes from the thread that feeds a player
  std::unique_ptr<void, Closer> handle_ GUARDED_BY(lock_);
  uint32_t default_rate_ GUARDED_BY(lock_) = 0;  // for frames without a header
  std::atomic<uint32_t> rate_ = 0;               // written under lock_, and read by the getters without it
  StreamConfig config_ GUARDED_BY(lock_);
  bool started_ GUARDED_BY(lock_) = false;  // the handle has taken config_ and has had no error since
  bool has_decoded_ GUARDED_BY(lock_) = false;
  bool first_packet_seen_ GUARDED_BY(lock_) = false;
  std::vector<uint8_t> input_ GUARDED_BY(lock_);
  std::vector<int16_t> stereo_ GUARDED_BY(lock_);
};

}  // namespace davoravevor
