#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/audio_signal.h"

// What the ffmpeg command line finds in an MP4 file. Everything here throws when it fails.
namespace davoravevor::test {

// One entry a track: "avc1,320,240", "mp4a,8000,1" or "tx3g".
std::vector<std::string> TracksOf(const std::string& path);

// Every warning and error from decoding all tracks.
std::string ComplaintsAbout(const std::string& path);

struct Mp4Sample {
  double time = 0;  // seconds
  double decoded = 0;
  size_t size = 0;
  size_t position = 0;
  bool key = false;
};

// `track` is 'v', 'a' or 's'.
std::vector<Mp4Sample> SamplesOf(const std::string& path, char track);

// The seconds at which the decoded pictures are shown, in the order of decoding them.
std::vector<double> PictureTimesOf(const std::string& path);

// The first channel, as from a player that plays the frames back to back.
Pcm SoundOf(const std::string& path);

// The text track as SubRip lines: "00:00:01,000 --> 00:00:02,000 text".
std::vector<std::string> TextOf(const std::string& path);

// The bytes of the movie box, which holds the index.
uint64_t IndexBytesOf(const std::string& path);

struct Mp4Box {
  std::string type;
  std::vector<uint8_t> bytes;  // the whole box, its header included
};

// The boxes at the top of the file, as their headers chain them, read by the letter and not by ffmpeg.
std::vector<Mp4Box> TopBoxesOf(const std::string& path);

}  // namespace davoravevor::test
