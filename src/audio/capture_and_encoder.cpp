#include "audio/capture_and_encoder.h"

#include <filesystem>
#include <vector>

#include "foundation/log.h"
#include "foundation/text_convert.h"
#include "foundation/tick.h"

namespace davoravevor {
namespace {

constexpr uint32_t kQueueFrames = 150;
constexpr int32_t kQueueBytes = 25000;
constexpr size_t kFrameBytes = 2048;

uint32_t CaptureRate(AudioCodecType codec) {
  return IsAacCodec(codec) ? GetAacSampleRate(codec) : codec == ZOVORURE_AUDIO_PCM_16000 ? 16000 : kSpeechRate;
}

}  // namespace

bool CAudioCaptureAndEncoder::Open(ACEDataCallBack callback, void* user, AudioCodecType codec) {
  if (!encoder_.Open(codec, false) || !queue_.Create(kQueueFrames, kQueueBytes)) return false;
  callback_ = callback;
  user_ = user;
  return delivery_.StartThread(ThreadProc, this) &&
         capture_.Open(CaptureDataProc, this, CaptureRate(codec),
                       IsAacCodec(codec) ? kAacCaptureBytes : kSpeechCaptureBytes);
}

void CAudioCaptureAndEncoder::Close() {
  delivery_.StopThread();
  capture_.Close();
  StopSaveToFile();
}

void CAudioCaptureAndEncoder::CaptureDataProc(int16_t* pcm, uint32_t bytes, void* user) {
  static_cast<CAudioCaptureAndEncoder*>(user)->OnCaptureData(ToBytes(pcm, bytes));
}

void CAudioCaptureAndEncoder::OnCaptureData(Bytes pcm) {
  const Bytes frame = encoder_.EncoderFrame(pcm);
  if (frame.empty()) return;
  const uint64_t stamp = Load<AudioFrameHeader>(frame).stamp;
  if (!queue_.WriteFrame(0, stamp, frame)) {  // the host lags seconds behind, and old speech is of no use to it
    queue_.Reset();
    queue_.WriteFrame(0, stamp, frame);
  }
  delivery_.Wake();
}

uint32_t CAudioCaptureAndEncoder::ThreadProc(void* user) {
  static_cast<CAudioCaptureAndEncoder*>(user)->DeliverFrames();
  return 0;
}

void CAudioCaptureAndEncoder::DeliverFrames() {
  std::vector<uint8_t> frame(kFrameBytes);
  while (delivery_.WaitForWork(queue_.GetFrameNum() > 0 ? 0 : kInfinite)) {
    const std::optional<FrameHeader> header = queue_.ReadFrame(&frame);
    if (!header) continue;
    CountAndSave(Bytes(frame).first(header->length).subspan(sizeof(AudioFrameHeader)));
    if (callback_) callback_(frame.data(), header->length, user_);
  }
}

void CAudioCaptureAndEncoder::CountAndSave(Bytes payload) {
  CAutoLock guard(&save_lock_);
  const uint32_t now = GetTickCount();
  if (!first_tick_) first_tick_ = now;
  elapsed_ms_ = now - *first_tick_;

  if (!save_file_.IsOpen() || save_failed_) return;
  if (save_file_.WriteAt(saved_bytes_, payload)) {
    saved_bytes_ += payload.size();
  } else {  // the file ends with its last whole frame
    save_failed_ = true;
    save_file_.Truncate(saved_bytes_);
    Log(kLogNotice, "%s can't write %s", "CAudioCaptureAndEncoder::DeliverFrames", save_path_.c_str());
  }
}

bool CAudioCaptureAndEncoder::StartSaveToFile() {
  CAutoLock guard(&save_lock_);
  if (save_file_.IsOpen()) return false;
  std::string path;
  File file = File::CreateNamedTemporary("AudioFile", &path);
  if (!file.IsOpen()) return false;
  if (path.size() >= ZOVORURE_AUDIO_PATH_SIZE) {  // the host could never learn it
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return false;
  }

  save_file_ = std::move(file);
  save_path_ = std::move(path);
  saved_bytes_ = 0;
  save_failed_ = false;
  first_tick_.reset();
  elapsed_ms_ = 0;
  return true;
}

bool CAudioCaptureAndEncoder::StopSaveToFile() {
  CAutoLock guard(&save_lock_);
  return !save_file_.IsOpen() || (save_file_.Close() && !save_failed_);
}

std::string CAudioCaptureAndEncoder::GetSavePath() const {
  CAutoLock guard(&save_lock_);
  return save_path_;
}

std::wstring CAudioCaptureAndEncoder::GetSavePathW() const {
  return AnsiStringToUnicodeString(GetSavePath());
}

}  // namespace davoravevor
