#include "audio/wave_out.h"

#include <algorithm>

#include "foundation/log.h"
#include "foundation/settings.h"

namespace davoravevor {
namespace {

// Without a decoder.
constexpr uint32_t kDefaultSizeOut = 1280;
constexpr uint32_t kDefaultFramesPerSecond = 50;

constexpr uint32_t kBuffersPerSecondAtLeast = 8;

constexpr uint32_t kFullVolume = 100;

constexpr uint32_t kTrimIntervalMs = 500;
constexpr uint32_t kMaxUnsyncedSpanMs = 1500;
constexpr int kFramesKeptUnsynced = 10;
constexpr uint32_t kLagThresholdMs = 800;
constexpr uint32_t kLongLagThresholdMs = 2500;

}  // namespace

CWaveOut::CWaveOut()
    : frame_(kWorkBytes),
      pcm_(kWorkBytes / sizeof(int16_t)),
      device_(
          SoundDirection::kPlayback, [this](MutableBytes buffer) { OnWaveDone(buffer); },
          [](const char* reason) { Log(kLogNotice, "%s %s", "CWaveOut", reason); }) {}

bool CWaveOut::Open() {
  if (IsOpen()) return false;
  mute_ = false;
  stalled_ = false;
  stale_ = true;
  aligns_ = true;
  return OpenDevice();
}

bool CWaveOut::OpenDevice() {
  const WaveHead head = WavHeadInit();
  return device_.Open(head.format, head.size_out);
}

// A buffer holds what one frame can yield, and at most an eighth of a second: the device runs one to two buffers ahead,
// and what it holds is heard that much after its picture. A frame that yields more is played across buffers.
CWaveOut::WaveHead CWaveOut::WavHeadInit() {
  CAutoLock guard(&decoder_lock_);
  const SoundFormat format = ToSoundFormat(decoder_ ? decoder_->GetWaveFormat() : PcmFormat(1, kSpeechRate));
  const size_t longest = format.FrameBytes() == 0
                             ? SIZE_MAX
                             : std::max<size_t>(format.rate / kBuffersPerSecondAtLeast, 1) * format.FrameBytes();
  const WaveHead head = {format, std::min<size_t>(decoder_ ? decoder_->GetMaxOutSize() : kDefaultSizeOut, longest)};
  Log(kLogTrace, "%s wavefmt.nChannels:%d wavefmt.nSamplesPerSec:%d m_size_out:%d", "CWaveOut::WavHeadInit",
      head.format.channels, head.format.rate, static_cast<int>(head.size_out));
  return head;
}

void CWaveOut::SetDataCallBack(void* user, WaveOutDataCallBack callback) {
  CAutoLock guard(&pull_lock_);
  pull_ = callback;
  pull_user_ = user;
}

void CWaveOut::SetDecoder(std::shared_ptr<CADEC> decoder) {
  CAutoLock guard(&decoder_lock_);
  decoder_.swap(decoder);
  stale_ = true;
  guard.Unlock();  // the one before may go here, and that takes no lock of ours
}

std::pair<uint64_t, uint64_t> CWaveOut::DecoderTiming() {
  CAutoLock guard(&decoder_lock_);
  if (!decoder_) return {0, 0};
  return {decoder_->GetDelayUs(), uint64_t{decoder_->GetFrameMs()} * 1000};
}

bool CWaveOut::InputFirstAudioData(Bytes frame) {
  CAutoLock guard(&decoder_lock_);
  return decoder_ && decoder_->InputFirstAudioData(frame);
}

void CWaveOut::SetVolume(uint16_t volume) {
  if (IsOpen()) volume_ = std::min<uint32_t>(volume, kFullVolume) * UINT16_MAX / kFullVolume;
}

uint32_t CWaveOut::GetVolume() const {
  return IsOpen() ? volume_ * kFullVolume / UINT16_MAX : 0;
}

void CWaveOut::SetGain(double gain) {
  gain_ = gain == 0.0 ? 0.0 : ClampAudioGain(gain);
}

void CWaveOut::OnWaveDone(MutableBytes device_buffer) {
  const MutableSamples out(reinterpret_cast<int16_t*>(device_buffer.data()), device_buffer.size() / sizeof(int16_t));
  if (buffers_[0].size() != out.size()) {
    for (std::vector<int16_t>& buffer : buffers_) buffer.assign(out.size(), 0);
  }
  if (CAutoLock guard(&pull_lock_); !source_ && !pull_) stalled_ = true;

  turn_ ^= 1;
  const MutableSamples buffer = buffers_[turn_];
  if (mute_ || stalled_) {
    FillSilence(buffer);
  } else {
    InputWaveData(buffer);
  }

  const int32_t volume = volume_;
  std::ranges::transform(buffer, out.begin(), [volume](int16_t sample) { return sample * volume / UINT16_MAX; });
}

void CWaveOut::InputWaveData(MutableSamples buffer) {
  const auto bytes = static_cast<int>(buffer.size_bytes());
  Log(kLogTrace, "%s nBufferLen:%d", "CWaveOut::InputWaveData", bytes);

  MutableSamples room = buffer;
  while (!room.empty()) {
    ForgetStaleSamples();
    const bool has_sound = !unplayed_.empty() || DecoderWave();
    if (device_.IsInterrupted()) return;
    if (!has_sound) {
      if (++empty_count_ > no_data_empty_count_) FillSilence(room);
      return;
    }
    if (FollowFormat()) return;

    const size_t count = std::min(unplayed_.size(), room.size());
    std::copy_n(unplayed_.begin(), count, room.begin());
    unplayed_ = unplayed_.subspan(count);
    room = room.subspan(count);
    empty_count_ = 0;
  }
  Log(kLogTrace, "%s Len:%d", "CWaveOut::InputWaveData", bytes);
}

void CWaveOut::ForgetStaleSamples() {
  if (!stale_.exchange(false)) return;
  unplayed_ = {};
  for (std::vector<int16_t>& buffer : buffers_) FillSilence(buffer);
}

// True when the device was in another format than the unplayed samples, which the next refill then begins with.
bool CWaveOut::FollowFormat() {
  if (device_.GetFormat().value_or(pcm_format_) == pcm_format_) return false;
  for (std::vector<int16_t>& buffer : buffers_) FillSilence(buffer);
  device_.Close();
  OpenDevice();  // refused when the owner is closing meanwhile
  return true;
}

// Takes one frame and leaves its samples unplayed. False when there was none, or it gave no sound.
bool CWaveOut::DecoderWave() {
  CFrameBuffer* const source = source_;
  const std::optional<FrameHeader> queued = source ? ReadFrameInStep(*source) : std::nullopt;
  const std::optional<FrameHeader> header = queued ? queued : PullFrame();
  if (!header) aligns_ = true;
  if (!header || device_.IsInterrupted()) return false;

  last_audio_stamp_ = header->stamp;
  const uint32_t start = GetTickCount();
  const uint32_t frames_per_second = Decode(*header);
  WeighDecode(GetTickCount() - start);
  if (queued && !pure_audio_ && IsTickElapsed(last_trim_tick_, kTrimIntervalMs)) {
    TrimSource(*source, header->stamp, frames_per_second);
    last_trim_tick_ = GetTickCount();
  }
  return !unplayed_.empty();
}

// The sound that a frame yields lies the decoder's delay behind its stamp. Sound that begins anew (at the open, after a
// mute, after the queue ran dry) begins with the picture on screen: the frames before, whose sound is more than half
// over by then, are left out, though never the newest, so that sound whose stamps lie behind its pictures' still
// plays. Sound that ends before the picture on screen begins would be heard after its picture. While decoding is
// slow, that is the sound's own doing, and it is left out at once: the lag would otherwise stay, or grow, until the
// trim. Slow is a decode, with the decoded-audio callback, that takes more than a quarter of the time of the sound
// that it gives: the device runs only one to two buffers ahead, so such refills leave gaps that put the sound ever
// later.
std::optional<FrameHeader> CWaveOut::ReadFrameInStep(CFrameBuffer& source) {
  const uint64_t sync_stamp = sync_stamp_;
  if (sync_stamp == 0 || pure_audio_) return source.ReadFrame(&frame_);
  const bool begins = aligns_.exchange(false);
  const bool decode_is_slow = 4 * decode_us_ > frame_us_;
  if (begins || decode_is_slow) {
    const std::pair<uint64_t, uint64_t> timing = DecoderTiming();
    const uint64_t delay_us = timing.first;
    const uint64_t frame_us = frame_us_ != 0 ? frame_us_ : timing.second;
    const uint64_t heard_by = begins ? frame_us / 2 : frame_us;
    const auto is_late = [&](std::optional<uint64_t> stamp) {
      return stamp && *stamp + heard_by < sync_stamp + delay_us && (!begins || source.GetFrameNum() > 1);
    };
    int left_out = 0;
    for (; is_late(source.PeekHeadStamp()); ++left_out) source.ReadFrame();
    if (left_out > 0) {
      Log(kLogNotice, "%s %s, %d frames left out", "CWaveOut::DecoderWave", begins ? "sound begins" : "slow decoding",
          left_out);
    }
  }
  return source.ReadFrame(&frame_);
}

// Averaged over a few frames, so that a frame a little slow leaves nothing out; one that holds the sound up far behind
// its picture does, which is how the sound gets back beside it.
void CWaveOut::WeighDecode(uint32_t took_ms) {
  const uint64_t rate = uint64_t{pcm_format_.rate} * std::max<uint16_t>(pcm_format_.channels, 1);
  if (unplayed_.empty() || rate == 0) return;
  frame_us_ = unplayed_.size() * 1'000'000 / rate;
  decode_us_ = (3 * decode_us_ + uint64_t{took_ms} * 1000) / 4;
}

std::optional<FrameHeader> CWaveOut::PullFrame() {
  CAutoLock guard(&pull_lock_);
  const WaveOutDataCallBack pull = pull_;
  void* const user = pull_user_;
  guard.Unlock();

  FrameHeader header;
  if (!pull || !pull(&header, frame_, user) || header.length > frame_.size()) return std::nullopt;
  return header;
}

// Gives the decoder's frames per second.
uint32_t CWaveOut::Decode(const FrameHeader& header) {
  CAutoLock guard(&decoder_lock_);
  const std::shared_ptr<CADEC> decoder = decoder_;  // which a change of decoder leaves to this frame
  guard.Unlock();
  if (!decoder) return kDefaultFramesPerSecond;
  ForgetStaleSamples();  // now, or a change that came before this frame would cost a part of it

  pcm_.resize(std::max(pcm_.size(), decoder->GetMaxSamples(header.length)));
  const MutableSamples pcm(pcm_.data(), decoder->DecoderFrame(Bytes(frame_).first(header.length), pcm_));
  pcm_format_ = ToSoundFormat(decoder->GetWaveFormat());
  const uint32_t frames_per_second = decoder->GetFramesPerSecond();

  const double own_gain = gain_;
  if (const double gain = own_gain != 0.0 ? own_gain : g_dAudioGain.load(); gain != 1.0) {
    for (int16_t& sample : pcm) sample = ClipSample(sample * gain);
  }
  decoder->OnPcmData(pcm, header.stamp);
  unplayed_ = pcm;
  return frames_per_second;
}

// Sound that piles up would be heard ever later, so the oldest is dropped. `stamp` is that of the frame being played.
void CWaveOut::TrimSource(CFrameBuffer& source, uint64_t stamp, uint32_t frames_per_second) {
  constexpr const char* kWriter = "CWaveOut::DecoderWave";
  const auto per_second = static_cast<int>(frames_per_second);
  const int quarter_second = per_second / 4;

  const uint64_t sync_stamp = sync_stamp_;
  Log(kLogNotice, "%s GetFrameNum:%d, nFramePreSecond:%d", kWriter, source.GetFrameNum(), per_second);
  // Sound that waits with the pictures of a player's delay is not piled up: it would be heard before them.
  if (sync_stamp == 0 && source.GetFrameNum() >= per_second * 3 / 2) {
    source.ReserveFrameEx(quarter_second);
    Log(kLogNotice, "%s GetFrameNum()/nFramePreSecond >  ReserveFrameEx %d", kWriter, source.GetFrameNum());
  }

  const uint32_t span_ms = source.GetFrameSpan().value_or(0);
  const int32_t max_cache_ms = max_cache_ms_;
  if (max_cache_ms >= 1) {
    if (static_cast<int32_t>(span_ms) <= max_cache_ms) return;
    source.ReserveFrameEx(quarter_second);
    Log(kLogNotice, "%s GetFrameSpan() > m_nMaxCacheMinSecond(%d) ReserveFrameEx %d", kWriter, max_cache_ms,
        source.GetFrameNum());
  } else if (sync_stamp == 0) {
    if (span_ms >= kMaxUnsyncedSpanMs) source.ReserveFrameEx(kFramesKeptUnsynced);
  } else if (const uint64_t heard_with = sync_stamp + DecoderTiming().first; stamp != 0 && stamp < heard_with) {
    const auto lag_ms = static_cast<uint32_t>((heard_with - stamp) / 1000);
    const uint32_t threshold_ms = long_threshold_ ? kLongLagThresholdMs : kLagThresholdMs;
    if (lag_ms < threshold_ms) return;
    source.ClearFrame(heard_with);
    Log(kLogNotice, "%s dwTime:%d(Threshold:%d) ClearFrame FrameNum:%d", kWriter, lag_ms, threshold_ms,
        source.GetFrameNum());
  }
}

}  // namespace davoravevor
