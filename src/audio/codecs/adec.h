#pragma once

#include <atomic>
#include <memory>

#include "audio/codecs/codec_type.h"
#include "audio/codecs/resampler.h"
#include "audio/codecs/wave_format.h"
#include "platform/bytes.h"
#include "platform/mutex_lock.h"
#include "platform/samples.h"

namespace davoravevor {

// An audio decoder: one encoded frame in, 16-bit PCM out.
//
// One thread at a time initialises and decodes. Beside it, any thread may call InputFirstAudioData, SetPcmCallBack
// and the getters.
class CADEC {
 public:
  // Never null, and not yet initialised. An unknown type gives a decoder whose InitDecoder fails.
  static std::unique_ptr<CADEC> S_InitAudioDecoder(AudioCodecType codec);

  virtual ~CADEC() = default;

  // Only AAC reads the parameter.
  virtual bool InitDecoder(uint32_t parameter) = 0;
  // Releases the codec's state, as the destructor does.
  virtual void UninitDecoder() {}

  // Gives the samples written, of all channels together: none for a frame that is damaged or cut short, and no more
  // than fit.
  virtual size_t DecoderFrame(Bytes frame, MutableSamples out) = 0;
  // Room that is enough for whatever a frame of this length yields.
  virtual size_t GetMaxSamples(size_t frame_bytes) const = 0;

  // Bytes of PCM that make one buffer of the wave-out device. A long frame yields more.
  virtual uint32_t GetMaxOutSize() const { return 1280; }
  // Whether payloads are made of voice frames, which the caller has to cut apart (ForEachVoiceFrame).
  virtual bool IsHisFrame() const { return false; }
  // How far behind its frame's stamp the sound that a frame yields lies: the coding delay of the stream's encoder, as
  // the usual one for the codec has it, and of this decoder.
  virtual uint64_t GetDelayUs() const { return 0; }
  // Shows the decoder a frame before it is queued. True when the decoder has started anew in that frame's format.
  virtual bool InputFirstAudioData(Bytes /*frame*/) { return false; }

  AudioCodecType GetCodecType() const { return codec_; }
  // What DecoderFrame puts out. For AAC it follows the rate of the frames.
  WAVEFORMATEX GetWaveFormat() const;
  uint32_t GetFramesPerSecond() const { return frames_per_second_; }
  uint32_t GetFrameMs() const { return frame_ms_; }

  // Waits for a callback that is running on another thread. The callback itself may call it too.
  void SetPcmCallBack(AudioDecDataCallBack callback, void* user);
  void OnPcmData(MutableSamples pcm, uint64_t stamp);

  // From now on the output is mono at this rate, which is not above the codec's own.
  void InitResamples(uint32_t target_rate);
  // Takes the codec's own output for 16000 Hz, and leaves the rest of the format as it is.
  void InitResamples16k();

  // The length of a whole voice frame by its header; 0 when the bytes are too few for a header.
  static size_t GetHisFrameLen(Bytes frame);
  // Copies the left sample of each pair. Gives the samples written.
  static size_t StereoToLeft(Samples in, MutableSamples out);

 protected:
  explicit CADEC(AudioCodecType codec) : codec_(codec) {}

  // Describes the codec's own output. Gives its bytes per second.
  uint32_t SetWaveFormat(uint16_t channels, uint32_t rate, uint16_t bits = 16);
  void SetFrameTiming(uint32_t frames_per_second, uint32_t frame_ms);

  // The last step of DecoderFrame: as much of the codec's own output as fits goes to `out`, converted when
  // InitResamples has asked for that. Gives the samples written.
  size_t SamplerateTransform(Samples in, MutableSamples out);

 private:
  const AudioCodecType codec_;
  std::atomic<uint32_t> frames_per_second_ = 50;
  std::atomic<uint32_t> frame_ms_ = 20;

  mutable CMutexLock format_lock_;  // taken last
  WAVEFORMATEX format_ GUARDED_BY(format_lock_) = PcmFormat(1, kSpeechRate);
  uint32_t target_rate_ GUARDED_BY(format_lock_) = 0;  // 0: no conversion
  CResampler resampler_ GUARDED_BY(format_lock_);

  CMutexLock callback_lock_;  // held while the callback runs
  AudioDecDataCallBack callback_ GUARDED_BY(callback_lock_) = nullptr;
  void* user_ GUARDED_BY(callback_lock_) = nullptr;
};

}  // namespace davoravevor
