#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/aac_config.h"
#include "platform/bytes.h"
#include "platform/mp4_audio.h"
#include "platform/mp4_container.h"
#include "platform/mp4_video.h"
#include "platform/sps.h"

namespace davoravevor {

// An MP4 recording of one video track, and of an AAC track and a text track when those get samples. Times are
// microseconds from the first picture. For one thread at a time.
class Mp4File {
 public:
  // A recording lasts no longer than 32 bits of milliseconds: 49 days.
  static constexpr int64_t kMaxTime = int64_t{UINT32_MAX} * 1000;

  // Creates or empties the file. Null when that fails.
  static std::unique_ptr<Mp4File> Create(const std::string& path, Mp4Codec codec);

  Mp4File(std::unique_ptr<Mp4Container> container, Mp4Codec codec)
      : container_(std::move(container)), video_(codec), held_(kMaxHeld) {
    waiting_times_.reserve(kMaxHeld);
  }
  ~Mp4File() { Finish(); }

  // Describes the video track from a key frame, unless it exists; no sample is taken before. A width or height of 0 is
  // read from the frame. The rate only gives the last picture its length.
  bool AddVideoTrack(Bytes key_frame, int width, int height, int fps);

  // One Annex B access unit, in decoding order. Each picture is shown at its place in display order, which the stream
  // tells: the pictures' times are put into that order, whichever way they were stamped. Pictures with one time are put
  // a tick apart. A picture may be held until those that are shown before it have come, so a failed write may show at
  // a later call.
  bool WriteVideo(Bytes frame, int64_t time, bool key);

  // One AAC frame, raw or behind an ADTS header. See Mp4Audio for its timing.
  bool WriteAudio(const AacConfig& config, Bytes frame, int64_t time);
  // The format that the audio frames are likely to have, before the first comes. See Mp4Container.
  void ExpectAudio(const AacConfig& config) { container_->ExpectAudioFormat(config); }

  // One line of UTF-8. It is shown until the next, or else to the end of the video.
  bool WriteText(std::string_view text, int64_t time);

  bool SetTag(const std::string& name, const std::string& value) { return container_->SetTag(name, value); }

  // Writes what waits, and the index. False when any of that fails. While the index isn't written, a later call tries
  // it again (the file plays what its fragments hold meanwhile); once it is, later calls change nothing and give the
  // same.
  bool Finish();
  // After a call of Finish that failed, whether another may still write the index.
  bool unfinished() const { return flushed_ && container_->CanFinish(); }

 private:
  // A picture waits for its time, and then for those before it in decoding order.
  struct HeldPicture {
    std::vector<uint8_t> buffer;
    Bytes sample;
    Mp4DisplayOrder order;
    std::optional<int64_t> time;  // in ticks
    bool key = false;
  };
  // Beyond what a stream may reorder, pictures may wait for as many as a decoder holds.
  static constexpr size_t kMaxHeld = 2 * kMaxReorderDepth;
  static constexpr size_t kShownTimes = 2 * kMaxHeld;

  bool Takes(int64_t time) const { return picture_ticks_ > 0 && !flushed_ && time >= -kMaxTime && time <= kMaxTime; }
  void ShowNext();
  void Show(HeldPicture& picture);
  bool WriteShown();
  bool WriteShownText(int64_t end_ms);

  const std::unique_ptr<Mp4Container> container_;
  std::optional<bool> flushed_;  // whether what waited was written, once the close began

  Mp4Video video_;
  int64_t picture_ticks_ = 0;  // 0 without a video track
  int64_t last_video_ticks_ = -1;
  uint32_t reorder_depth_ = 0;

  // Of the pictures that have come, the k-th in display order gets the k-th smallest time. Once more than the reorder
  // depth wait for theirs, no picture still to come can be shown before the first of them, so it gets the smallest.
  std::vector<HeldPicture> held_;  // in decoding order; those from held_count_ on are spare buffers
  size_t held_count_ = 0;
  std::vector<int64_t> waiting_times_;  // sorted; one for each held picture without its time

  // A picture's decoding time is the time of the one that stands the reorder depth before it in display order, since
  // no more pictures may come before it in decoding order and after it in display order. Before the first picture
  // shown, the times go back a picture apart.
  std::array<int64_t, kShownTimes> shown_times_ = {};  // by place in display order
  int64_t shown_count_ = 0;
  int64_t written_count_ = 0;
  int64_t last_decoded_ticks_ = INT64_MIN / 2;

  Mp4Audio audio_;

  // A line is written once its end is known. Until the first, the track shows an empty one.
  bool has_text_ = false;
  std::vector<uint8_t> shown_text_ = {0, 0};  // a big-endian length, then the line
  int64_t shown_since_ms_ = 0;
};

}  // namespace davoravevor
