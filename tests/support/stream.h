#pragma once

#include <string>
#include <vector>

#include "davoravevor/davoravevor.h"
#include "support/audio_signal.h"
#include "support/video_clip.h"

// Input for players. It encodes sound and writes recordings through the built library, and throws when that fails.
namespace davoravevor::test {

// Throws unless a call returned 0.
void Check(int result);

// A frame as a recorder sends it.
struct Frame {
  uint32_t type;
  uint64_t stamp;
  std::vector<uint8_t> data;
};

// A clip, with sound if it is given some, in the order of sending.
struct Stream {
  explicit Stream(const ClipOptions& options);
  // Stamps the video frames in the order of sending, as some recorders do: each gets the stamp of the picture whose
  // place in display order it has. Before sound is added.
  Stream& StampAsSent();
  // `pcm` is at the codec's rate.
  Stream& AddSound(uint32_t codec, PcmView pcm, uint32_t rate = 8000);

  void WriteRecording(const std::string& path) const;
  uint64_t StampOf(int picture) const;
  int PictureAt(uint64_t stamp) const;

  VideoClip clip;
  StreamAttr attr{};
  std::vector<Frame> frames;
};

}  // namespace davoravevor::test
