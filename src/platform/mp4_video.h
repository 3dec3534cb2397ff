#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/bytes.h"
#include "platform/mp4_container.h"

namespace davoravevor {

// Makes the samples of a video track from Annex B frames. What it gives is valid until its next call.
//
// libavformat would take Annex B too, but it reads all of the parameter sets, and on damaged ones may never return.
class Mp4Video {
 public:
  explicit Mp4Video(Mp4Codec codec) : codec_(codec) {}

  // Takes the track's parameter sets from before the frame's first slice. Nothing when they are missing or broken.
  std::optional<Mp4VideoFormat> ReadFormat(Bytes key_frame);

  // The frame's units, each behind its length, without the track's parameter sets. Once the stream has brought other
  // sets, all of them stay in the samples, so that a decoder follows every change.
  Bytes MakeSample(Bytes frame);

 private:
  bool IsTrackSet(Bytes unit) const;

  const Mp4Codec codec_;
  std::vector<std::vector<uint8_t>> track_sets_;
  bool sets_changed_ = false;
  std::vector<uint8_t> buffer_;
};

}  // namespace davoravevor
