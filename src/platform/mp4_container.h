#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/aac_config.h"
#include "platform/bytes.h"
#include "platform/file.h"
#include "platform/mp4_index.h"

namespace davoravevor {

class Mp4Boxes;

enum class Mp4Codec { kH264, kH265 };

struct Mp4VideoFormat {
  Mp4Codec codec = Mp4Codec::kH264;
  int width = 0;
  int height = 0;
  Bytes configuration;  // the content of the avcC or hvcC box
};

// An MP4 file of a video track, an AAC track and a 3GPP text track, on a 90 kHz movie time scale. Samples go to the
// file as they come, and the index keeps what the sample tables need of them, packed, so that its memory follows the
// file's index; the close writes the movie box after the samples. The finished file has those tracks that got samples.
// Each track is shown from its first time, from time 0 at the soonest.
class Mp4Container {
 public:
  enum class Track { kVideo, kAudio, kText };

  // Ticks a second. The audio track counts samples.
  static constexpr int kVideoScale = 90000;
  static constexpr int kTextScale = 1000;

  // The most ticks from one sample of a track to the next.
  static constexpr int64_t kMaxStep = INT32_MAX - 1;

  // Creates or empties the file. Null when that fails.
  static std::unique_ptr<Mp4Container> Create(const std::string& path);

  // Once, before any sample.
  bool Begin(const Mp4VideoFormat& video);
  // Once, after Begin and before any audio sample.
  bool SetAudioFormat(const AacConfig& config);

  // Each track's decoding times, `time - delay`, must rise, by no more than kMaxStep. A sample lasts until the next,
  // and `duration` counts for the last. A picture is shown `delay` ticks after it is decoded, at `time`. A sample that
  // can't be written fails alone, and leaves its place to the next.
  bool Write(Track track, Bytes sample, int64_t time, int64_t duration, bool key = true, int64_t delay = 0);

  // Stores a named value with the movie, as metadata of keys.
  bool SetTag(const std::string& name, const std::string& value);

  // Once. Writes the index, without which the file is of no use, and closes it. False when that fails.
  bool Finish();

 private:
  Mp4Container() = default;

  // How a track is shown: it waits `empty` movie ticks, then shows `shown` movie ticks of its media from
  // `media_time`.
  struct Edit;
  static Edit EditOf(const Mp4TrackIndex& index);

  // None until the track's format is known.
  std::optional<Mp4TrackIndex>& IndexOf(Track track) { return indexes_[static_cast<int>(track)]; }
  bool WriteMovie();
  void WriteTrack(Mp4Boxes& boxes, Track track, const Mp4TrackIndex& index, const Edit& edit, uint32_t id) const;
  void WriteTags(Mp4Boxes& boxes) const;

  File file_;
  uint64_t free_at_ = 0;  // room for the media data's header to grow to 64 bits
  uint64_t position_ = 0;
  Mp4VideoFormat video_;
  std::vector<uint8_t> video_configuration_;  // what video_ holds
  std::optional<AacConfig> audio_;
  std::vector<std::pair<std::string, std::string>> tags_;
  std::optional<Mp4TrackIndex> indexes_[3];
  enum class State { kCreated, kWriting, kEnded } state_ = State::kCreated;
};

}  // namespace davoravevor
