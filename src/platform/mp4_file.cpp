/*
 * Turns pictures, AAC frames and texts, with times in microseconds, into samples of one
 * Mp4Container. AddVideoTrack begins the container, which refuses samples until then. Pictures
 * arrive in decoding order and wait in held_ until Show gives them a display time; WriteShown then
 * writes them from the front, still in decoding order. A text is written once its end is known, so
 * it stays one call behind, and Finish flushes what both still hold.
 */
#include "platform/mp4_file.h"

#include <algorithm>

#include "platform/annex_b.h"

namespace davoravevor {
namespace {

using Track = Mp4Container::Track;

bool HasAdtsSync(Bytes frame) {
  return frame.size() >= 2 && frame[0] == 0xFF && frame[1] >= 0xF0;
}

// The header takes 7 bytes, or 9 when a clear lowest bit in the second byte announces a checksum.
// A frame that ends within its header comes out empty, which WriteAudio refuses.
Bytes WithoutAdtsHeader(Bytes frame) {
  if (!HasAdtsSync(frame)) return frame;
  const bool has_checksum = (frame[1] & 1) == 0;
  return frame.subspan(std::min<size_t>(has_checksum ? 9 : 7, frame.size()));
}

}  // namespace

std::unique_ptr<Mp4File> Mp4File::Create(const std::string& path, Mp4Codec codec) {
  auto container = Mp4Container::Create(path);
  return container ? std::make_unique<Mp4File>(std::move(container), codec) : nullptr;
}

bool Mp4File::AddVideoTrack(Bytes key_frame, int width, int height, int fps) {
  // Set only after Begin succeeds, so a failed call can be repeated, and calls after a success
  // change nothing.
  if (picture_ticks_ > 0) return true;
  if (fps <= 0 || fps > Mp4Container::kVideoScale) return false;
  auto format = video_.ReadFormat(key_frame);
  if (!format) return false;
  if (width > 0) format->width = width;
  if (height > 0) format->height = height;
  if (!container_->Begin(*format)) return false;
  picture_ticks_ = Mp4Container::kVideoScale / fps;
  reorder_depth_ = video_.reorder_depth();
  return true;
}

bool Mp4File::WriteVideo(Bytes frame, int64_t time, bool key) {
  if (!Takes(time)) return false;
  HeldPicture& picture = held_[held_count_];
  const Mp4Picture made = video_.MakeSample(frame, picture.buffer);
  if (made.sample.empty()) return AnnexBReader(frame).Next().has_value();  // parameter sets alone are no failure

  picture.sample = made.sample;
  picture.order = made.order;
  picture.time.reset();
  picture.key = key;
  ++held_count_;
  const int64_t ticks = (time * Mp4Container::kVideoScale + 500'000) / 1'000'000;
  // There are as many waiting times as held pictures without a time: each picture adds one of
  // both, and Show takes one of both.
  waiting_times_.insert(std::ranges::upper_bound(waiting_times_, ticks), ticks);
  audio_.OnPicture();

  while (waiting_times_.size() > reorder_depth_) ShowNext();
  // A stream that holds a picture back beyond what any decoder could is shown in decoding order.
  if (held_count_ == held_.size() && !held_.front().time) Show(held_.front());
  return WriteShown();
}

// The lowest order among the pictures without a time gets the earliest waiting time, whichever
// picture that time came with.
void Mp4File::ShowNext() {
  HeldPicture* next = nullptr;
  for (size_t i = 0; i < held_count_; ++i) {
    if (!held_[i].time && (!next || held_[i].order < next->order)) next = &held_[i];
  }
  if (next) Show(*next);
}

void Mp4File::Show(HeldPicture& picture) {
  // Display times rise strictly: two pictures that both came with 3000 get 3000 and 3001.
  last_video_ticks_ =
      std::clamp(waiting_times_.front(), last_video_ticks_ + 1, last_video_ticks_ + Mp4Container::kMaxStep);
  waiting_times_.erase(waiting_times_.begin());
  picture.time = last_video_ticks_;
  shown_times_[shown_count_++ % kShownTimes] = last_video_ticks_;
}

bool Mp4File::WriteShown() {
  bool written = true;
  for (; held_count_ > 0 && held_.front().time; --held_count_) {
    const HeldPicture& picture = held_.front();
    // A picture is decoded when the one reorder_depth_ places earlier in display order is shown.
    // With a depth of 2 and 3000 ticks a picture, the first two get 6000 and 3000 ticks before the
    // first display time.
    const int64_t place = written_count_++ - reorder_depth_;
    int64_t decoded = place < 0 ? shown_times_[0] + place * picture_ticks_ : shown_times_[place % kShownTimes];
    // Across a pause, the pictures after it are decoded after it too, no sooner than the reorder depth before the
    // first of them is shown.
    int64_t first_shown = last_video_ticks_ + 1;
    for (size_t i = 0; i < held_count_; ++i) first_shown = std::min(first_shown, held_[i].time.value_or(first_shown));
    decoded = std::max({decoded, first_shown - int64_t{reorder_depth_} * picture_ticks_, last_decoded_ticks_ + 1});
    last_decoded_ticks_ = decoded;
    // The write stands before `&& written`, so that one failure doesn't keep later pictures from
    // being written.
    written = container_->Write(Track::kVideo, picture.sample, *picture.time, picture_ticks_, picture.key,
                                *picture.time - decoded) &&
              written;
    // Moves the written picture's slot behind those still held, where WriteVideo takes its next
    // one.
    std::rotate(held_.begin(), held_.begin() + 1, held_.begin() + static_cast<ptrdiff_t>(held_count_));
  }
  return written;
}

bool Mp4File::WriteAudio(const AacConfig& config, Bytes frame, int64_t time) {
  const Bytes raw = WithoutAdtsHeader(frame);
  if (!Takes(time) || raw.empty() || HasAdtsSync(raw)) return false;
  return audio_.Write(*container_, config, raw, time);
}

bool Mp4File::WriteText(std::string_view text, int64_t time) {
  if (!Takes(time) || text.size() > UINT16_MAX) return false;
  // Ends the previous text here, after at least 1 ms.
  const bool written = WriteShownText(std::max(time / 1000, has_text_ ? shown_since_ms_ + 1 : 0));
  has_text_ = true;
  // The sample starts with the text's length, high byte first: 300 bytes give 1, 44.
  shown_text_ = {static_cast<uint8_t>(text.size() >> 8), static_cast<uint8_t>(text.size())};
  shown_text_.insert(shown_text_.end(), text.begin(), text.end());
  return written;
}

bool Mp4File::WriteShownText(int64_t end_ms) {
  while (shown_since_ms_ < end_ms) {
    const int64_t start = shown_since_ms_;
    // Longer spans are split, as the container takes no step above kMaxStep.
    shown_since_ms_ = std::min(end_ms, start + Mp4Container::kMaxStep);
    if (!container_->Write(Track::kText, shown_text_, start, shown_since_ms_ - start)) return false;
  }
  return true;
}

bool Mp4File::Finish() {
  // The flush runs once and its result stays, while the container's Finish can be called again
  // after a failure.
  if (!flushed_) {
    while (!waiting_times_.empty()) ShowNext();
    const bool pictures_written = WriteShown();
    const int64_t end_ms = (last_video_ticks_ + picture_ticks_) * 1000 / Mp4Container::kVideoScale;
    const bool written = !has_text_ || WriteShownText(std::max(end_ms, shown_since_ms_ + 1));
    flushed_ = written && pictures_written;
  }
  return container_->Finish() && *flushed_;
}

}  // namespace davoravevor
