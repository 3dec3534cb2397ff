#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "audio/codecs/adec.h"
#include "foundation/frame_buffer.h"
#include "foundation/tick.h"
#include "platform/mutex_lock.h"
#include "platform/samples.h"
#include "platform/sound_device.h"

namespace davoravevor {

// Copies one encoded frame into `buffer` and sets the header's length and stamp. False when there is none.
using WaveOutDataCallBack = bool (*)(FrameHeader* header, MutableBytes buffer, void* user);

// Plays one audio stream on the default loudspeaker. Whenever the device has room for a buffer, its thread refills one:
//
//   source queue, or else pull callback -> decoder -> gain -> decoded-audio callback -> wave buffer -> volume -> device
//
// Any thread may call anything at any time, and so may the two callbacks, but they must not destroy this object. Only
// Close waits for a callback.
class CWaveOut {
 public:
  static constexpr size_t kWorkBytes = 10240;  // the room that the pull callback gets

  CWaveOut();

  // Opens the device in the decoder's format and ends a mute. False when it is already open, or without a loudspeaker.
  // When the decoded sound changes its format, the device follows by itself.
  bool Open();
  // Drops the sound that is not yet played. Once it has returned no callback begins, and none runs on another thread.
  void Close() { device_.Close(); }
  bool IsOpen() const { return device_.IsOpen(); }
  bool IsInCallBack() const { return device_.IsInHandler(); }

  // The sources aren't owned. One that is replaced may be in use until the next Close.
  void SetFrameBuffer(CFrameBuffer* source) { source_ = source; }
  void SetDataCallBack(void* user, WaveOutDataCallBack callback);

  // Shared with the device's thread: the decoder before it may still finish the frame that it decodes, and hand that
  // frame's sound to its callback, after this has returned; it is freed once that is done.
  void SetDecoder(std::shared_ptr<CADEC> decoder);
  // CADEC::InputFirstAudioData. False without a decoder.
  bool InputFirstAudioData(Bytes frame);

  // A muted device plays silence and takes no frames; the sound that it takes once it is unmuted begins with the
  // picture on screen.
  void SetMute(bool on) {
    if (on) aligns_ = true;
    mute_ = on;
  }
  // 0 to 100. Ignored while the device is closed.
  void SetVolume(uint16_t volume);
  uint32_t GetVolume() const;
  // 1.0 to 25.0, or 0.0 for the process-wide gain.
  void SetGain(double gain);
  // For this many refills in a row that find no frame, a buffer repeats what it held; then comes silence.
  void SetNoDataEmptyCount(int32_t count) { no_data_empty_count_ = std::max(count, 0); }
  void SetEchoCancellation(uint64_t handle) { echo_canceller_ = handle; }

  // These steer the trimming of the source queue.
  void SetMaxCacheMinSecond(int32_t ms) { max_cache_ms_ = ms; }
  void SetSyncStamp(uint64_t stamp_of_picture) { sync_stamp_ = stamp_of_picture; }
  uint64_t GetSyncStamp() const { return sync_stamp_; }
  void SetLongThreshold(bool on) { long_threshold_ = on; }
  void SetPureAudioMode() { pure_audio_ = true; }

  // Of the frame last taken for decoding.
  uint64_t GetLastAudioStamp() const { return last_audio_stamp_; }

  // One refill of a wave buffer, as the device's thread does it. Other threads may do it while the device is closed.
  void InputWaveData(MutableSamples buffer);

 private:
  struct WaveHead {
    SoundFormat format;
    size_t size_out;  // bytes of one buffer
  };

  WaveHead WavHeadInit();
  bool OpenDevice();
  void OnWaveDone(MutableBytes device_buffer);
  void ForgetStaleSamples();
  bool FollowFormat();
  bool DecoderWave();
  std::optional<FrameHeader> ReadFrameInStep(CFrameBuffer& source);
  // How far behind its stamp the decoder's sound lies, and how long a frame of it lasts.
  std::pair<uint64_t, uint64_t> DecoderTiming();
  void WeighDecode(uint32_t took_ms);
  std::optional<FrameHeader> PullFrame();
  uint32_t Decode(const FrameHeader& header);
  void TrimSource(CFrameBuffer& source, uint64_t stamp, uint32_t frames_per_second);
  static void FillSilence(MutableSamples samples) { std::ranges::fill(samples, 0); }

  std::atomic<CFrameBuffer*> source_ = nullptr;
  std::atomic<bool> mute_ = false;
  std::atomic<uint16_t> volume_ = UINT16_MAX;
  std::atomic<double> gain_ = 0.0;
  std::atomic<int32_t> no_data_empty_count_ = 0;
  std::atomic<uint64_t> echo_canceller_ = 0;  // playback doesn't use it
  std::atomic<int32_t> max_cache_ms_ = 0;     // 0: no limit
  std::atomic<uint64_t> sync_stamp_ = 0;      // 0: no picture to keep up with
  std::atomic<bool> long_threshold_ = false;
  std::atomic<bool> pure_audio_ = false;
  std::atomic<uint64_t> last_audio_stamp_ = 0;
  std::atomic<bool> stale_ = false;    // the samples held belong to an earlier decoder or an earlier Open
  std::atomic<bool> stalled_ = false;  // a refill found no source at all, and the next Open starts over
  std::atomic<bool> aligns_ = true;    // the next frame taken begins the sound anew, and may leave out those before

  CMutexLock decoder_lock_;  // never held during a decode or a callback
  std::shared_ptr<CADEC> decoder_ GUARDED_BY(decoder_lock_);

  CMutexLock pull_lock_;
  WaveOutDataCallBack pull_ GUARDED_BY(pull_lock_) = nullptr;
  void* pull_user_ GUARDED_BY(pull_lock_) = nullptr;

  // Only refills touch these, one at a time.
  std::array<std::vector<int16_t>, 2> buffers_;  // used by turns, and before the volume
  size_t turn_ = 0;
  int64_t empty_count_ = 0;
  std::vector<uint8_t> frame_;
  std::vector<int16_t> pcm_;
  Samples unplayed_;  // what the last buffer had no room for, inside pcm_
  SoundFormat pcm_format_;
  uint32_t last_trim_tick_ = GetTickCount();
  uint64_t frame_us_ = 0;   // of the sound of the last decoded frame
  uint64_t decode_us_ = 0;  // what the recent decodes took, with their callbacks, on average

  SoundDevice device_;  // last, so that it closes first
};

}  // namespace davoravevor
