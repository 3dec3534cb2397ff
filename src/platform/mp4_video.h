#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/bytes.h"
#include "platform/ffmpeg.h"
#include "platform/mp4_container.h"
#include "platform/sps.h"

namespace davoravevor {

// A picture's place in display order. An instantaneous decoder refresh starts a group, and within one the pictures go
// by their order count.
struct Mp4DisplayOrder {
  uint64_t group = 0;
  int count = 0;

  auto operator<=>(const Mp4DisplayOrder&) const = default;
};

struct Mp4Picture {
  Bytes sample;
  Mp4DisplayOrder order;
};

// Makes the samples of a video track from Annex B frames. What it gives is valid until its next call.
class Mp4Video {
 public:
  explicit Mp4Video(Mp4Codec codec) : codec_(codec) {}

  // Takes the track's parameter sets from before the frame's first slice. Nothing when they are missing or broken.
  std::optional<Mp4VideoFormat> ReadFormat(Bytes key_frame);

  // The most pictures that may come before one in decoding order and after it in display order, as the track's
  // sequence parameter set says.
  uint32_t reorder_depth() const { return reorder_depth_; }

  // The frame's units in `out`, each behind its length, without the track's parameter sets. Once the stream has brought
  // other sets, all of them stay in the samples, so that a decoder follows every change. Frames have to come in
  // decoding order, since a picture's order count depends on those before it.
  Mp4Picture MakeSample(Bytes frame, std::vector<uint8_t>& out);

 private:
  bool IsTrackSet(Bytes unit) const;
  int H264CountOf(Bytes sample);

  const Mp4Codec codec_;
  std::vector<std::vector<uint8_t>> track_sets_;
  bool sets_changed_ = false;
  std::vector<uint8_t> buffer_;
  uint32_t reorder_depth_ = 0;

  // Where the pictures stand in display order. libavcodec's parser finds H.264's order counts, from the track's
  // configuration and the samples. For H.265 it can't be kept from printing about damaged parameter sets.
  ParserPtr parser_;
  CodecContextPtr parser_context_;
  CH265OrderCount h265_count_;
  uint64_t group_ = 0;
  int last_count_ = 0;
};

}  // namespace davoravevor
