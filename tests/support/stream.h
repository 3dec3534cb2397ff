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
  // The attributes and the frames, for a program that is to feed them but can't make them itself (see SavedFrames).
  void SaveFrames(const std::string& path) const;
  uint64_t StampOf(int picture) const;
  int PictureAt(uint64_t stamp) const;

  VideoClip clip;
  StreamAttr attr{};
  std::vector<Frame> frames;
};

// How far behind its frame's stamp the sound of AddSound's frames comes out of a decoder: for AAC, the encoder's block
// of look-ahead and the decoder's of overlap.
uint64_t SoundDelayUs(uint32_t codec);

// What a player's sound callback was handed, by the stamps of the sound that it holds (the decoder's delay behind its
// frame's), and the stamp of the picture on screen then.
struct Handed {
  Handed(uint32_t codec, uint32_t count, uint16_t channels, uint32_t rate, uint64_t frame_stamp,
         uint64_t picture_on_screen);

  // Milliseconds from the end of the picture on screen, which stands for `picture_ms`, to the sound; when negative,
  // from the picture's start back to the end of the sound. A frame is handed once the one before it is all in the
  // loudspeaker's buffers, so up to its own length early, which doesn't count.
  int64_t AheadMs(int64_t picture_ms) const;

  uint64_t stamp;
  uint64_t end;
  uint64_t on_screen;
};

// What Stream::SaveFrames wrote: a StreamAttr, then each frame's type (4 bytes), stamp (8), length (4) and bytes, in
// this machine's byte order. Throws when the file is cut short.
struct SavedFrames {
  explicit SavedFrames(const std::string& path);
  // Of the pictures in the order of their stamps.
  int PictureAt(uint64_t stamp) const;

  StreamAttr attr{};
  std::vector<Frame> frames;
  std::vector<uint64_t> picture_stamps;  // in order
};

}  // namespace davoravevor::test
