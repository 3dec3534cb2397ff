/*
 * Hands each host frame to its channel's stream player and runs the thread that moves the clock
 * they share. Input reaches the clock before the channel; the thread then advances the clock and
 * tells each channel that it moved. Opening, closing, input, resets and single steps are refused
 * inside a host callback, while pause, rate and seek have no such check. Init comes first, as it
 * creates the channels that the rest walks over.
 */
#include "player/group_player.h"

#include <algorithm>

#include "foundation/tick.h"
#include "recfile/rec_writer.h"

namespace davoravevor {
namespace {

constexpr uint32_t kClockIntervalMs = 10;

}  // namespace

CMPBPlayer::~CMPBPlayer() {
  // The clock thread calls into the channels, so it ends before they close.
  clock_thread_.StopThread();
  for (const auto& channel : channels_) channel->CloseStream();  // their callbacks may still call on any of them
}

bool CMPBPlayer::Init(uint32_t channel_count) {
  // A second Init fails and leaves the existing channels as they are.
  if (!channels_.empty() || channel_count < 1 || channel_count > ZOVORURE_MAX_CHANNELS) return false;
  while (channels_.size() < channel_count) {
    channels_.push_back(std::make_unique<CPlayerStream>(this, &clock_));
    channels_.back()->SetStreamMode(ZOVORURE_STREAM_TEMP_FILE);
  }
  return true;
}

CMPBPlayer::Channels CMPBPlayer::Select(uint32_t index) const {
  if (index == ZOVORURE_ALL_CHANNELS) return All();
  return index < channels_.size() ? All().subspan(index, 1) : Channels();
}

CMPBPlayer::Channels CMPBPlayer::ChannelIndex(uint32_t id) const {
  // With a single channel the id isn't looked at, so the host may pass any.
  if (channels_.size() == 1) return All();
  // The position in ids_ is the channel's index. Of two equal ids the first wins.
  return Select(static_cast<uint32_t>(std::find(ids_.begin(), ids_.end(), id) - ids_.begin()));
}

int CMPBPlayer::OpenStream(std::span<const uint32_t> ids, uint32_t video_queue_bytes, uint32_t draw_option) {
  if (InCallback()) return ZOVORURE_NOT_DONE;
  CAutoLock control(&control_lock_);
  // ids[i] names channel i. When fewer ids are given, the remaining slots keep what they held.
  std::copy(ids.begin(), ids.end(), ids_.begin());
  for (const auto& channel : channels_) channel->OpenStream(video_queue_bytes, draw_option);
  clock_.OnFrame(ZOVORURE_FRAME_STREAM_ATTR, 0);  // a new stream begins
  clock_thread_.StartThread([](void* self) { return static_cast<CMPBPlayer*>(self)->ClockThreadProc(); }, this);
  // Set last, so that InputFrameData refuses frames until the channels and the clock thread have
  // been started.
  open_ = true;
  return ZOVORURE_OK;
}

int CMPBPlayer::CloseStream() {
  if (InCallback()) return ZOVORURE_NOT_DONE;
  CAutoLock control(&control_lock_);
  // Cleared first, so that new input is turned away while the channels close.
  open_ = false;
  for (const auto& channel : channels_) channel->CloseStream();
  clock_thread_.StopThread();
  return ZOVORURE_OK;
}

int CMPBPlayer::ResetStream(uint32_t index) {
  const Channels channels = Select(index);
  if (channels.empty() || InCallback()) return ZOVORURE_NOT_DONE;
  for (const auto& channel : channels) channel->ResetStream();
  // Resetting one channel leaves the clock alone, because the others still follow it.
  if (index == ZOVORURE_ALL_CHANNELS) clock_.Reset();
  return ZOVORURE_OK;
}

int CMPBPlayer::InputFrameData(uint32_t id, FrameType type, uint64_t stamp, Bytes payload) {
  if (!open_ || InCallback()) return ZOVORURE_ERROR;
  // These two types concern the whole group: they go to all channels whatever the id, and the
  // channels' own results are dropped.
  const bool for_all = type == ZOVORURE_FRAME_STREAM_ATTR || type == ZOVORURE_FRAME_RESERVED;
  const Channels channels = for_all ? All() : ChannelIndex(id);
  if (channels.empty()) return ZOVORURE_NOT_DONE;

  // Only a valid attribute block begins a new stream. The channels pass over a damaged one, and so does the clock.
  if (type != ZOVORURE_FRAME_STREAM_ATTR || ToStreamAttr(payload)) clock_.OnFrame(type, stamp);
  // The clock has taken the frame before the flag is read, and the thread raises the flag before
  // it tests the clock. So either this call sees the flag and wakes the thread, or the thread's
  // test sees the frame; in the other order it could sleep on with work waiting.
  if (clock_asleep_ && clock_.CanAdvance()) clock_thread_.Wake();
  int result = ZOVORURE_OK;
  for (const auto& channel : channels) result = channel->InputFrameData(type, stamp, payload);
  return for_all ? ZOVORURE_OK : result;
}

uint32_t CMPBPlayer::ClockThreadProc() {
  uint32_t previous = GetTickCount();
  bool running = false;
  do {
    const uint32_t now = GetTickCount();
    // After a 500 ms sleep the first pass advances by 0, and the next by the 10 ms or so since
    // then. The unsigned difference stays right when the tick count wraps.
    clock_.Advance(running ? now - previous : 0);  // time spent standing still isn't made up
    previous = now;
    for (const auto& channel : channels_) channel->OnGroupClockMoved();

    clock_asleep_ = true;  // first, so that input right after the test wakes us
    running = clock_.CanAdvance();
    clock_asleep_ = !running;
  } while (clock_thread_.WaitForWork(running ? kClockIntervalMs : kInfinite));
  return 0;
}

int CMPBPlayer::Pause(bool pause) {
  clock_.Pause(pause);
  // A sleeping clock thread tests CanAdvance again only once it is woken.
  clock_thread_.Wake();
  if (pause) return ZOVORURE_OK;  // the channels go on, and find nothing due
  for (const auto& channel : channels_) channel->Pause(false);
  return ZOVORURE_OK;
}

int CMPBPlayer::SetPlayRate(int32_t rate) {
  clock_.SetRate(rate);
  // A new rate also ends a pause. It is set first, so that play resumes at that rate.
  return clock_.IsPaused() ? Pause(false) : ZOVORURE_OK;
}

int CMPBPlayer::SetPlayBackIFrame(bool on) {
  if (InCallback()) return ZOVORURE_NOT_DONE;
  // Frames queued for the old direction are of no use in the new one, so a change resets all
  // channels and the clock. Asking for the current direction drops nothing.
  return clock_.SetBackward(on) ? ResetStream(ZOVORURE_ALL_CHANNELS) : ZOVORURE_OK;
}

int CMPBPlayer::PlayOneFrame(uint32_t index, bool backward, bool i_frames_only) {
  const Channels channels = Select(index);
  if (channels.empty() || InCallback()) return ZOVORURE_NOT_DONE;
  const bool all = index == ZOVORURE_ALL_CHANNELS;
  if (all) Pause(true);
  uint64_t latest = 0;
  for (const auto& channel : channels) {
    uint64_t stamp = 0;
    channel->PlayOneFrameData(backward, i_frames_only);
    channel->GetPlayStamp(&stamp);
    latest = std::max(latest, stamp);
  }
  // The clock follows the channel that is furthest on: after steps to 1000000, 1040000 and 980000
  // it seeks 1040000. With no stamp from any channel it stays put, as it does when a single
  // channel steps.
  if (all && latest != 0) SeekIFramStamp(latest);
  return ZOVORURE_OK;
}

void CMPBPlayer::SetPlayStamp(uint64_t stamp) {
  clock_.SetPlayStamp(stamp);
  clock_thread_.Wake();
}

void CMPBPlayer::SeekIFramStamp(uint64_t stamp) {
  clock_.Seek(stamp);
  clock_thread_.Wake();
}

}  // namespace davoravevor
