#include "platform/pcm_stream.h"

extern "C" {  // its header leaves snd_lib_error_set_local outside its own such block
#include <alsa/asoundlib.h>
}

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace davoravevor {
namespace {

// A device that stumbles this often without moving a sample is gone.
constexpr int kMaxRecoveries = 8;
// One that says this often that it is ready, and isn't, is asked at leisure.
constexpr int kMaxEagerWakes = 4;
constexpr std::chrono::milliseconds kLeisure(5);

void DiscardMessage(const char*, int, const char*, int, const char*, va_list) {}

snd_pcm_format_t SampleFormat(uint16_t bits) {
  constexpr snd_pcm_format_t kByBytes[] = {SND_PCM_FORMAT_U8, SND_PCM_FORMAT_S16_LE, SND_PCM_FORMAT_S24_3LE,
                                           SND_PCM_FORMAT_S32_LE};
  return kByBytes[bits / 8 - 1];
}

}  // namespace

struct PcmStream::Handles {
  const int interrupt = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  snd_pcm_t* pcm = nullptr;
  std::vector<pollfd> polled;  // the device's descriptors, then `interrupt`
};

PcmStream::PcmStream() : handles_(std::make_unique<Handles>()) {}

PcmStream::~PcmStream() {
  Close();
  if (handles_->interrupt >= 0) close(handles_->interrupt);
}

bool PcmStream::Open(SoundDirection direction, const SoundFormat& format, size_t buffer_bytes) {
  snd_lib_error_set_local(DiscardMessage);
  if (handles_->interrupt < 0) return Check(-EMFILE);
  capturing_ = direction == SoundDirection::kCapture;
  frame_bytes_ = format.FrameBytes();

  const snd_pcm_stream_t stream = capturing_ ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK;
  if (!Check(snd_pcm_open(&handles_->pcm, "default", stream, SND_PCM_NONBLOCK))) return false;
  if (!Configure(format, buffer_bytes / frame_bytes_)) return false;

  const int descriptors = snd_pcm_poll_descriptors_count(handles_->pcm);
  if (!Check(descriptors)) return false;
  handles_->polled.assign(descriptors + 1, {.fd = handles_->interrupt, .events = POLLIN, .revents = 0});
  return Start();
}

// The playback ring is the latency. It holds three periods of half a buffer, so a refill is due when one buffer is left
// to play. The capture ring adds no latency, and its half second bridges a slow reader.
bool PcmStream::Configure(const SoundFormat& format, size_t buffer_frames) {
  const size_t short_period = format.rate / 100;
  snd_pcm_uframes_t period = capturing_ ? std::clamp(buffer_frames, short_period, 4 * short_period)
                                        : std::max(buffer_frames / 2, short_period);
  snd_pcm_uframes_t ring = capturing_ ? format.rate / 2 / period * period : 3 * period;

  snd_pcm_t* const pcm = handles_->pcm;
  snd_pcm_hw_params_t* hardware = nullptr;
  snd_pcm_sw_params_t* software = nullptr;
  snd_pcm_hw_params_alloca(&hardware);
  snd_pcm_sw_params_alloca(&software);
  const bool configured =
      Check(snd_pcm_hw_params_any(pcm, hardware)) &&
      Check(snd_pcm_hw_params_set_access(pcm, hardware, SND_PCM_ACCESS_RW_INTERLEAVED)) &&
      Check(snd_pcm_hw_params_set_format(pcm, hardware, SampleFormat(format.bits))) &&
      Check(snd_pcm_hw_params_set_channels(pcm, hardware, format.channels)) &&
      Check(snd_pcm_hw_params_set_rate(pcm, hardware, format.rate, 0)) &&
      Check(snd_pcm_hw_params_set_period_size_near(pcm, hardware, &period, nullptr)) &&
      Check(snd_pcm_hw_params_set_buffer_size_near(pcm, hardware, &ring)) && Check(snd_pcm_hw_params(pcm, hardware)) &&
      Check(snd_pcm_sw_params_current(pcm, software)) &&
      // Playback starts, also after an underrun, only when the ring is nearly full.
      Check(snd_pcm_sw_params_set_start_threshold(pcm, software, capturing_ ? 1 : ring - period + 1)) &&
      Check(snd_pcm_sw_params(pcm, software));
  period_frames_ = period;
  return configured;
}

bool PcmStream::Start() {
  return !capturing_ || snd_pcm_state(handles_->pcm) != SND_PCM_STATE_PREPARED || Check(snd_pcm_start(handles_->pcm));
}

void PcmStream::Close() {
  if (handles_->pcm) snd_pcm_close(handles_->pcm);
  handles_->pcm = nullptr;
}

bool PcmStream::Transfer(MutableBytes buffer) {
  int recoveries = 0;
  int wakes = 0;
  while (!interrupted_ && (!buffer.empty() || IsRingFull())) {
    const snd_pcm_uframes_t frames = buffer.size() / frame_bytes_;
    const snd_pcm_sframes_t moved = frames == 0  ? 0
                                    : capturing_ ? snd_pcm_readi(handles_->pcm, buffer.data(), frames)
                                                 : snd_pcm_writei(handles_->pcm, buffer.data(), frames);
    if (moved > 0) {
      buffer = buffer.subspan(moved * frame_bytes_);
      recoveries = wakes = 0;
    } else if (moved == 0 || moved == -EAGAIN || moved == -EINTR) {
      if (++wakes > kMaxEagerWakes) std::this_thread::sleep_for(kLeisure);
      if (!WaitForDevice()) return false;
    } else if ((moved == -EPIPE || moved == -ESTRPIPE) && ++recoveries <= kMaxRecoveries) {
      if (!Check(snd_pcm_prepare(handles_->pcm)) || !Start()) return false;
    } else {
      return Check(static_cast<int>(moved));
    }
  }
  return !interrupted_;
}

bool PcmStream::IsRingFull() {
  if (capturing_) return false;
  const snd_pcm_sframes_t room = snd_pcm_avail_update(handles_->pcm);
  return room >= 0 && static_cast<size_t>(room) < period_frames_;  // the next write deals with an error
}

bool PcmStream::WaitForDevice() {
  std::vector<pollfd>& polled = handles_->polled;
  const auto descriptors = static_cast<unsigned>(polled.size() - 1);
  if (!Check(snd_pcm_poll_descriptors(handles_->pcm, polled.data(), descriptors))) return false;
  if (poll(polled.data(), polled.size(), -1) < 0) return errno == EINTR || Check(-errno);

  // Plug-ins clear their descriptors in this call. What it finds, the next read or write finds too.
  unsigned short events = 0;
  snd_pcm_poll_descriptors_revents(handles_->pcm, polled.data(), descriptors, &events);
  return true;
}

void PcmStream::Interrupt() {
  interrupted_ = true;
  eventfd_write(handles_->interrupt, 1);
}

bool PcmStream::Check(int result) {
  if (result < 0) failure_ = snd_strerror(result);
  return result >= 0;
}

}  // namespace davoravevor
