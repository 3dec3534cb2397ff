/*
 * Plays an ADTS AAC file held wholly in memory. Starting a file counts its whole frames, works out
 * the duration, and sets up a decoder and the output device. The device then pulls one compressed
 * frame at a time through DataProc, which moves unplayed_ forward and reports progress and the
 * end. Control calls share control_lock_, and the message callback has a lock of its own.
 */
#include "audio/audio_file_player.h"

#include <algorithm>
#include <utility>

#include "audio/codecs/adec_faad.h"
#include "audio/codecs/adts.h"
#include "foundation/text_convert.h"
#include "platform/file.h"

namespace davoravevor {
namespace {

constexpr uint64_t kFileBytesLimit = 100 << 20;

// OnNeedData copies a whole frame into the device's buffer without checking its size, and relies
// on this.
static_assert(kMaxAdtsFrameBytes <= CWaveOut::kWorkBytes);

// The frame at the front; empty when there is no header, its length is impossible or the frame is cut short.
Bytes FrontFrame(Bytes bytes) {
  const auto header = ParseAdtsHeader(bytes);
  // A length shorter than the header is refused too; a length of 0 would give an empty frame.
  if (!header || header->aac_frame_length < kAdtsHeaderBytes || header->aac_frame_length > bytes.size()) return {};
  return bytes.first(header->aac_frame_length);
}

// Some rates have no type of their own.
AudioCodecType CodecOfRate(uint32_t rate) {
  // Relies on the AAC types having consecutive values from this one on.
  for (AudioCodecType codec = ZOVORURE_AUDIO_AAC_8000; IsValidAudioCoder(codec); ++codec) {
    if (GetAacSampleRate(codec) == rate) return codec;
  }
  return ZOVORURE_AUDIO_AAC_8000;
}

}  // namespace

void CAudioFilePlayer::SetFUNMsgCB(void* user, AFPMsgCallBack callback) {
  // Notify holds this lock throughout the call, so the callback and its user pointer always change
  // as a pair and never during a message from another thread.
  CAutoLock guard(&callback_lock_);
  callback_ = callback;
  user_ = user;
}

// The callback does without: whoever holds the lock closes the device before touching anything, and so waits for the
// callback to return.
CMutexLock* CAudioFilePlayer::ControlLock() {
  return IsInCallBack() ? nullptr : &control_lock_;
}

bool CAudioFilePlayer::StartPlay(std::string_view path) {
  return StartPlayW(AnsiStringToUnicodeString(path));
}

bool CAudioFilePlayer::StartPlayW(std::wstring_view path) {
  CAutoLock guard(ControlLock());
  // Runs before the path is checked, so a path that is too long still ends the current file. It
  // takes the control lock again, which must therefore let its holder re-enter.
  StopPlay();
  return path.size() < ZOVORURE_AUDIO_PATH_SIZE && LoadAndPlay(ToAnsi(path));
}

bool CAudioFilePlayer::LoadAndPlay(const std::string& path) {
  const File file = File::Open(path, File::Mode::kRead);
  if (!file.IsOpen()) return false;
  total_ms_ = play_ms_ = 0;
  end_notified_ = false;

  const uint64_t size = file.Size().value_or(0);
  if (size >= kFileBytesLimit) return false;
  file_.resize(size);
  const Bytes content = Bytes(file_).first(file.ReadSomeAt(0, file_).value_or(0));

  uint32_t frames = 0;
  Bytes rest = content;
  // Stops at the first thing that isn't a whole frame, so a damaged or cut-off tail is neither
  // counted nor played.
  for (Bytes frame; !(frame = FrontFrame(rest)).empty(); ++frames) rest = rest.subspan(frame.size());
  if (frames == 0) return false;
  unplayed_ = content.first(content.size() - rest.size());

  uint32_t channels = 0, rate = kSpeechRate;
  GetAdtsAudioInfo(content, &channels, &rate);
  // Whole milliseconds, rounded down: with 1024 samples a frame, 44100 Hz gives 23 rather than
  // 23.2, so 1000 frames count as 23000 ms.
  frame_ms_ = kAacFrameSamples * 1000 / rate;
  total_ms_ = frames * frame_ms_;

  decoder_ = CADEC::S_InitAudioDecoder(CodecOfRate(rate));
  // The codec type may be only the fallback, so the file's real rate goes in here.
  decoder_->InitDecoder(CADECFaad::kStereoAtRate + rate);
  device_.SetDataCallBack(this, DataProc);
  device_.SetDecoder(decoder_);
  device_.Open();
  return true;
}

void CAudioFilePlayer::StopPlay() {
  CAutoLock guard(ControlLock());
  // Closing comes first, because the device uses the decoder and, through the callback, the file's
  // bytes.
  device_.Close();
  device_.SetDecoder(nullptr);
  device_.SetDataCallBack(nullptr, nullptr);
  decoder_.reset();
  unplayed_ = {};
  // Assigning a new vector gives the memory back, which clear() would not. unplayed_ points into
  // it and so is emptied before.
  file_ = std::vector<uint8_t>();
}

bool CAudioFilePlayer::DataProc(FrameHeader* header, MutableBytes buffer, void* user) {
  return static_cast<CAudioFilePlayer*>(user)->OnNeedData(header, buffer);
}

// A message comes last, since the callback may start another file.
bool CAudioFilePlayer::OnNeedData(FrameHeader* header, MutableBytes buffer) {
  const Bytes frame = FrontFrame(unplayed_);
  if (frame.empty()) {
    // The device may ask again after the end, but the message goes out once per file.
    if (!std::exchange(end_notified_, true)) Notify(ZOVORURE_AFP_END);
    return false;
  }
  std::ranges::copy(frame, buffer.begin());
  unplayed_ = unplayed_.subspan(frame.size());

  const uint32_t before = play_ms_.fetch_add(frame_ms_);
  const uint32_t now = before + frame_ms_;
  header->length = static_cast<uint32_t>(frame.size());
  header->stamp = now;
  // Reports the first frame, then each frame that enters a new second: at 23 ms a frame, the step
  // from 989 to 1012 does.
  if (before == 0 || now / 1000 != before / 1000) Notify(ZOVORURE_AFP_PROGRESS);
  return true;
}

void CAudioFilePlayer::Notify(uint32_t message) {
  CAutoLock guard(&callback_lock_);
  if (callback_) callback_(message, play_ms_ / 1000, user_);
}

}  // namespace davoravevor
