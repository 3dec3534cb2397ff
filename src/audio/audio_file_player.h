#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "audio/codecs/adec.h"
#include "audio/wave_out.h"
#include "platform/mutex_lock.h"

namespace davoravevor {

// Plays a file of ADTS frames out of memory. Any thread may call, and so may the message callback, but it must not
// destroy the player.
class CAudioFilePlayer {
 public:
  ~CAudioFilePlayer() { Close(); }

  // Waits for a running callback.
  void SetFUNMsgCB(void* user, AFPMsgCallBack callback);

  // Stops what is playing first. False when the file gives no frame; a missing loudspeaker is no failure.
  bool StartPlay(std::string_view path);
  bool StartPlayW(std::wstring_view path);
  void Pause(bool pause) { device_.SetMute(pause); }
  // The two times stay as they are.
  void StopPlay();
  void Close() { StopPlay(); }

  uint32_t GetTotalTime() const { return total_ms_; }
  uint32_t GetPlayTime() const { return play_ms_; }

  bool IsInCallBack() const { return device_.IsInCallBack(); }

 private:
  CMutexLock* ControlLock();
  bool LoadAndPlay(const std::string& path);
  static bool DataProc(FrameHeader* header, MutableBytes buffer, void* user);
  bool OnNeedData(FrameHeader* header, MutableBytes buffer);
  void Notify(uint32_t message);

  CMutexLock callback_lock_;  // held while the callback runs
  AFPMsgCallBack callback_ GUARDED_BY(callback_lock_) = nullptr;
  void* user_ GUARDED_BY(callback_lock_) = nullptr;

  std::atomic<uint32_t> total_ms_ = 0;
  std::atomic<uint32_t> play_ms_ = 0;

  // These belong to the device's thread while it is open, and otherwise to the holder of the control lock.
  CMutexLock control_lock_;
  std::shared_ptr<CADEC> decoder_;
  std::vector<uint8_t> file_;
  Bytes unplayed_;  // whole frames, inside file_
  uint32_t frame_ms_ = 0;
  bool end_notified_ = false;

  CWaveOut device_;
};

}  // namespace davoravevor
