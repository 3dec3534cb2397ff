#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "player/base_player.h"
#include "recfile/rec_file.h"

namespace davoravevor {

// Plays one recorded file.
class CPlayerFile : public CBasePlayer {
 public:
  CPlayerFile() = default;
  ~CPlayerFile() override;

  int OpenFile(const char* path, uint32_t draw_option);
  int CloseFile();
  void Close() override { CloseFile(); }
  int Play();
  int Stop();
  int PlayOneIFrame(bool forward);
  int SetPlayTime(uint32_t ms) override;
  int GetPlayTime(uint32_t* ms) override;
  int GetFileInfo(RecFileSummary* summary) const;
  int SetEndCallBack(void* user, EndCallBack function);

  // No export reaches these (player_extras.cpp).
  bool GetFileTimes(uint64_t* begin, uint64_t* end) const;
  uint32_t PlayStepBackward() REQUIRES(play_lock_);
  void SetOption1(uint32_t value);
  void SetOption2(uint64_t value);

 private:
  enum EndReason : uint32_t { kReachedEnd = 0, kReachedBegin = 1 };

  uint32_t PlayStep() override REQUIRES(play_lock_);
  void AfterPlayStep() override;
  bool HasSource() const override { return true; }
  bool QueueNextFrame() override REQUIRES(play_lock_) { return ReadFrames(1); }
  bool JumpToIFrame(IFrameSearch which) override REQUIRES(play_lock_);

  // Until `count` video frames are queued. False when none was.
  bool ReadFrames(int count) REQUIRES(play_lock_);
  // Shows the first picture from where the reader stands.
  bool Prefill() REQUIRES(play_lock_);
  bool ReadNextIFrame() REQUIRES(play_lock_) { return QueueLoneIFrame(reader_->NextIFrame()); }
  bool ReadPrevIFrame() REQUIRES(play_lock_) { return QueueLoneIFrame(reader_->PrevIFrame()); }
  bool QueueLoneIFrame(const RecFramePtr& frame) REQUIRES(play_lock_);
  void QueueVideo(const RecFrame& frame) REQUIRES(play_lock_);
  void QueueAudio(const RecFrame& frame);
  void SetEndOfFile(bool reached) REQUIRES(play_lock_);
  void MoveReaderTo(std::optional<uint64_t> position) REQUIRES(play_lock_);
  // Has the end callback called after this turn, if play has run out and it hasn't been yet.
  void NotifyEnd(EndReason reason) REQUIRES(play_lock_);

  // The end callback runs on the play thread, which others may be waiting for with the control lock held.
  CMutexLock* ControlLockUnlessPlayThread() { return play_thread_.IsCurrentThread() ? nullptr : &control_lock_; }

  std::unique_ptr<CRecFile> reader_ GUARDED_BY(play_lock_);
  std::optional<uint64_t> last_read_ GUARDED_BY(play_lock_);  // position of the newest video record queued
  bool end_of_file_ GUARDED_BY(play_lock_) = false;
  bool end_notified_ GUARDED_BY(play_lock_) = false;

  RecFileInfo info_;  // written once, before the host has the player
  std::atomic<bool> has_reader_ = false;

  HostCallback<EndCallBack> on_end_;
  std::optional<EndReason> due_end_;  // the play thread's own

  std::atomic<uint32_t> option1_ = 0;
  std::atomic<uint64_t> option2_ = 0;
};

}  // namespace davoravevor
