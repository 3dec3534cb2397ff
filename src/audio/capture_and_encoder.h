#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "audio/audio_capture.h"
#include "audio/audio_encoder.h"
#include "foundation/frame_buffer.h"
#include "foundation/thread_base.h"
#include "platform/file.h"
#include "platform/mutex_lock.h"

namespace davoravevor {

// Turns the microphone into encoded frames:
//
//   capture thread: encoder -> queue        delivery thread: queue -> save file -> callback
//
// So neither a slow disk nor a slow host holds up the microphone. One thread at a time opens and closes; any thread
// may call the rest. The callback may call everything, but must not destroy the object.
class CAudioCaptureAndEncoder {
 public:
  ~CAudioCaptureAndEncoder() { Close(); }

  // Once only. False when the encoder or the microphone doesn't open.
  bool Open(ACEDataCallBack callback, void* user, AudioCodecType codec);
  // Queued frames are dropped, and a save file is closed.
  void Close();

  // Begins a new file in the temporary folder, and the time anew. False when one is open or none can be made.
  bool StartSaveToFile();
  // False when the file that was open lacks something, because a write failed.
  bool StopSaveToFile();
  // Of the last save file; empty before the first.
  std::string GetSavePath() const;
  std::wstring GetSavePathW() const;

  // Milliseconds from the first delivered frame to the last.
  uint32_t GetTime() const { return elapsed_ms_; }

  bool IsInCallBack() const { return delivery_.IsCurrentThread(); }

 private:
  static void CaptureDataProc(int16_t* pcm, uint32_t bytes, void* user);
  void OnCaptureData(Bytes pcm);
  static uint32_t ThreadProc(void* user);
  void DeliverFrames();
  void CountAndSave(Bytes payload);

  // Set before the threads start.
  ACEDataCallBack callback_ = nullptr;
  void* user_ = nullptr;

  CAudioEncoder encoder_;  // for the capture thread
  CFrameBuffer queue_;

  mutable CMutexLock save_lock_;
  std::string save_path_ GUARDED_BY(save_lock_);
  File save_file_ GUARDED_BY(save_lock_);
  uint64_t saved_bytes_ GUARDED_BY(save_lock_) = 0;
  bool save_failed_ GUARDED_BY(save_lock_) = false;
  std::optional<uint32_t> first_tick_ GUARDED_BY(save_lock_);
  std::atomic<uint32_t> elapsed_ms_ = 0;  // written under the save lock

  CThreadBase delivery_{"zov-talk-back"};
  CAudioCapture capture_;
};

}  // namespace davoravevor
