// Playing a stream back from its temporary file: pacing, seeking and stepping.

#include <algorithm>
#include <utility>

#include "player/stream_player.h"

namespace davoravevor {
namespace {

constexpr int kReadAheadFrames = 5;
constexpr uint32_t kLongestIntervalMs = 1000;
constexpr uint64_t kSeekTolerance = 3'000'000;  // how far before the first frame a seek may aim

}  // namespace

// Gives the wait in milliseconds before the next step: 0 asks for another at once, kInfinite waits
// for a wake. The refill comes before the look at the next stamp, so that frames waiting in the
// store count too.
uint32_t CPlayerStream::TempFileStep() {
  if (i_frame_received_) {
    Refill();
  } else if (IsVideoDry()) {
    return ReleaseSoundOnly();
  }

  const std::optional<uint64_t> next = PeekNextStamp();
  if (!next) {
    ran_dry_ |= IsVideoDry();
    return kInfinite;
  }
  if (group_clock_) return IsDueInGroup(*next) && DisplayNextPicture() ? 0 : kInfinite;
  // After a dry spell the tick starts afresh, so that time spent without data isn't taken for play
  // time. The exchange clears the flag, so this happens once for each spell.
  if (std::exchange(ran_dry_, false)) clock_.ResetPlayTick();
  return DisplayWhenDue(std::min(clock_.CalcFrameInterval(play_position_, *next), kLongestIntervalMs));
}

// Before the first I-frame no picture sets the pace, so entries are released one by one as they fall due.
uint32_t CPlayerStream::ReleaseSoundOnly() {
  const std::optional<StreamIndexEntry> entry = store_.PeekEntry();
  if (!entry) {
    ran_dry_ = true;
    return kInfinite;
  }
  if (group_clock_) {
    if (!IsDueInGroup(entry->stamp)) {
      if (group_clock_->IsPaused()) wave_out_.SetMute(true);
      return kInfinite;
    }
  } else {
    if (std::exchange(ran_dry_, false)) clock_.ResetPlayTick();
    // The larger stamp is used so that one that goes back gives no interval: 900 after 1000 is
    // measured from 1000 to 1000.
    const uint32_t interval =
        clock_.CalcFrameInterval(last_released_stamp_, std::max(entry->stamp, last_released_stamp_));
    if (uint32_t wait_ms = 0; !clock_.IsTimeToPlay(std::min(interval, kLongestIntervalMs), &wait_ms)) return wait_ms;
  }

  if (IsIFrame(entry->type)) return 0;  // it has only just arrived, and is for the next turn
  last_released_stamp_ = std::max(entry->stamp, last_released_stamp_);
  wave_out_.SetMute(!sound_on_);
  if (sound_on_) {
    PlayIndexedFrame();
  } else {
    store_.SetCursor(store_.GetCursor() + 1);
  }
  return 0;
}

void CPlayerStream::Refill() {
  if (reading_backward_ != clock_.IsBackward()) TurnAround();
  if (!clock_.IsFastPlay() && !i_frames_only_) {
    ResumeFromPictureOnScreen();
    while (video_queue_.GetFrameNum() < kReadAheadFrames && PlayIndexedFrame()) continue;
    return;
  }

  read_ahead_.OnSkipped();
  // One picture is enough here. Backward, each turn first steps to an earlier I-frame, as reading
  // moves the cursor forward; forward, the entries simply follow each other.
  while (video_queue_.GetFrameNum() == 0 && (!reading_backward_ || StepBackFrame())) {
    // P-frames are read all the same, to pass them by; the queue takes nothing from one up to the next I-frame.
    const std::optional<StreamIndexEntry> entry = store_.PeekEntry();
    if (!entry) return;
    if (FrameClass(entry->type) == kClassPFrame) input_waits_for_i_frame_ = true;
    if (IsIFrame(entry->type) && input_waits_for_i_frame_) QueueGap(entry->stamp);
    PlayIndexedFrame();
    if (IsIFrame(entry->type)) QueueDrain(entry->stamp);
  }
}

// Play goes on from the picture on screen, in the other direction.
void CPlayerStream::TurnAround() {
  if (reading_backward_) {
    JumpToIFrame(IFrameSearch::kCurrent);
    reading_backward_ = false;
    return;
  }
  DropQueued();
  // One past the picture on screen, as if it had just been read: with entry 40 shown the cursor is
  // 41, and StepBackFrame then looks below 40.
  if (const std::optional<uint64_t> shown = read_ahead_.ShownPosition()) store_.SetCursor(*shown + 1);
  reading_backward_ = true;
}

// Moves the cursor to the I-frame before the frame that was read last. Nothing else can be played backward.
bool CPlayerStream::StepBackFrame() {
  const size_t cursor = store_.GetCursor();
  // The cursor is one past the frame read last, so cursor - 1 leaves that frame out of the search.
  // At 0 the subtraction would wrap.
  const std::optional<size_t> earlier = cursor > 0 ? store_.FindIFrameBefore(cursor - 1) : std::nullopt;
  if (earlier) store_.SetCursor(*earlier);
  return earlier.has_value();
}

std::optional<FrameType> CPlayerStream::PlayIndexedFrame() {
  const std::optional<TempFrameStore::Frame> frame = store_.ReadIndexedFrame(&read_buffer_);
  if (!frame) return std::nullopt;
  if (IsVideoFrame(frame->type)) read_ahead_.OnQueued(frame->stamp, frame->number);
  RouteFrame(frame->type, frame->stamp, frame->payload, false);
  return frame->type;
}

bool CPlayerStream::QueueNextFrame() {
  if (!i_frame_received_) return false;
  while (const std::optional<FrameType> type = PlayIndexedFrame()) {
    if (IsVideoFrame(*type)) return true;
  }
  return false;
}

bool CPlayerStream::IsDueInGroup(uint64_t stamp) {
  awaited_stamp_ = stamp;  // first, so that a move of the clock right after the test wakes us
  if (!group_clock_->IsFrameDue(stamp)) return false;
  awaited_stamp_ = kNoStamp;
  return true;
}

void CPlayerStream::OnGroupClockMoved() {
  uint64_t awaited = awaited_stamp_;
  if (awaited == kNoStamp || !group_clock_->IsFrameDue(awaited)) return;
  // Clears the stamp only if it is still the one tested: when 7000 has meanwhile been stored in
  // place of 5000, 7000 stays awaited.
  awaited_stamp_.compare_exchange_strong(awaited, kNoStamp);
  play_thread_.Wake();
}

bool CPlayerStream::JumpToEntry(std::optional<size_t> number, bool replays_shown) {
  if (!number) return false;
  DropQueued(replays_shown);
  store_.SetCursor(*number);
  reading_backward_ = false;
  // A stamp left from before a jump back would be larger than those that follow, and
  // ReleaseSoundOnly would then measure no interval between them.
  last_released_stamp_ = 0;
  PlayIndexedFrame();
  return true;
}

// With I-frames at entries 20, 40 and 60 and entry 40 shown, kNext searches from 41 and finds 60,
// kCurrent searches below 41 and finds 40, and kPrevious searches below 40 and finds 20. While
// nothing is shown, only kNext can succeed, starting at entry 0.
bool CPlayerStream::JumpToIFrame(IFrameSearch which) {
  const std::optional<uint64_t> shown = read_ahead_.ShownPosition();
  if (which == IFrameSearch::kNext) return JumpToEntry(store_.FindIFrameFrom(shown ? *shown + 1 : 0));
  const bool current = which == IFrameSearch::kCurrent;
  return shown && JumpToEntry(store_.FindIFrameBefore(current ? *shown + 1 : *shown), current);
}

int CPlayerStream::PlayOneFrameData(bool backward, bool i_frames_only) {
  if (InCallback()) return ZOVORURE_ERROR;
  Pause(true);
  const PlayLock::Guard guard(play_lock_);
  if (!HasSource()) return ZOVORURE_ERROR;
  if (!backward && !i_frames_only && !i_frames_only_) return ShowFollowingPicture() ? ZOVORURE_OK : ZOVORURE_ERROR;
  if (!JumpToIFrame(backward ? IFrameSearch::kPrevious : IFrameSearch::kNext)) return ZOVORURE_ERROR;
  ShowNextPicture();
  return ZOVORURE_OK;
}

// Both callers hold play_lock_. A stamp above that of every entry finds nothing, and JumpToEntry
// then returns before it drops the queue or moves the cursor.
int CPlayerStream::SeekStamp(uint64_t stamp, bool i_frame) {
  if (!JumpToEntry(store_.FindStamp(stamp, i_frame))) return ZOVORURE_ERROR;
  ShowNextPicture();
  return ZOVORURE_OK;
}

int CPlayerStream::SetPlayTime(uint32_t ms) {
  if (InCallback()) return ZOVORURE_ERROR;
  const PlayLock::Guard guard(play_lock_);
  const std::optional<uint64_t> first = store_.GetFirstStamp();
  // Widened to 64 bits before it is multiplied, as microseconds overflow 32 bits after about 71
  // minutes.
  return first ? SeekStamp(*first + uint64_t{ms} * 1000, true) : ZOVORURE_ERROR;
}

int CPlayerStream::SeekIFramStamp(uint64_t stamp) {
  if (InCallback()) return ZOVORURE_ERROR;
  const PlayLock::Guard guard(play_lock_);
  const std::optional<uint64_t> first = store_.GetFirstStamp();
  // Stamps are unsigned, so their order is tested before the subtraction. With a first stamp of
  // 10'000'000, 7'000'000 is accepted and 6'999'999 is not.
  if (!first || (stamp<*first&& * first - stamp> kSeekTolerance)) return ZOVORURE_ERROR;
  return SeekStamp(stamp, i_frame_received_);
}

int CPlayerStream::GetVideoFrameNum(uint32_t* count) const {
  *count = static_cast<uint32_t>(store_.GetRemaining());
  return *count != 0 ? ZOVORURE_OK : ZOVORURE_ERROR;
}

int CPlayerStream::GetPlayTime(uint32_t* seconds) {
  // With the cursor at the end the seconds are still set, though the result is an error; with no
  // entries they are left alone.
  if (const std::optional<uint32_t> at_cursor = store_.GetCursorSeconds()) *seconds = *at_cursor;
  return store_.GetRemaining() != 0 ? ZOVORURE_OK : ZOVORURE_ERROR;
}

}  // namespace davoravevor
