#pragma once

#include <cstdint>
#include <optional>

#include "platform/aac_config.h"
#include "platform/bytes.h"
#include "platform/mp4_container.h"

namespace davoravevor {

// Lays AAC frames on the audio track.
//
// Some players follow the samples' times, and others play them back to back. To serve both, frames are laid back to
// back as long as that keeps them within a frame of their own times, which also evens out jitter. Silent frames fill a
// late start and a gap. When frames come faster than they play, none is dropped: their times close up.
class Mp4Audio {
 public:
  // The first frame sets the track's format, and a frame of another format is refused. `time` is in microseconds. A
  // frame from before the first picture, or from long before the frame last written, is passed over.
  bool Write(Mp4Container& container, const AacConfig& config, Bytes frame, int64_t time);

  // Silence is rationed by the length of the recording in pictures, so that wild times can't blow the file up. A gap
  // beyond the ration is bridged by silent frames that stand far apart.
  void OnPicture();

 private:
  bool FillUpTo(Mp4Container& container, int64_t time);
  bool Append(Mp4Container& container, Bytes frame, int64_t time);

  std::optional<AacConfig> config_;
  int64_t silent_frames_left_ = 1024;

  // In samples.
  std::optional<int64_t> last_given_;  // the time that came with the last frame
  int64_t last_wanted_ = 0;
  std::optional<int64_t> last_written_;
  int64_t end_ = 0;  // of the frames when played back to back
};

}  // namespace davoravevor
