#include "recfile/mp4_sound_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace davoravevor {
namespace {

// A camera's sound: packets of `samples` at `rate`, sampled `pace` times as fast as its stamps run, each stamp up to
// `jitter` early or late.
struct Stream {
  const char* name;
  uint32_t rate;
  int64_t samples;
  bool whole_frames;  // AAC stored as it is
  double pace = 1;
  double jitter = 0;  // seconds
  double seconds = 3600;
  double limit = 0;  // of the sound's place from its stamps, in seconds
};

void PrintTo(const Stream& stream, std::ostream* out) {
  *out << stream.name;
}

class Mp4SoundLineOver : public testing::TestWithParam<Stream> {};

// Without jitter: 20 ms where any length of silence can go in and any part of a packet be left out, and half a frame
// where only whole frames can, with 3 ms for the median's lag behind the clock. With jitter, half an AAC frame of
// 8 kHz, the track's where sound is re-encoded, and 15 ms, as speech is judged.
const Stream kStreams[] = {
    {"G.711 100 ppm fast", 8000, 160, false, 1.0001, 0, 3600, 0.021},
    {"G.711 100 ppm slow", 8000, 160, false, 0.9999, 0, 3600, 0.021},
    {"G.711 0.5 % fast", 8000, 160, false, 1.005, 0, 3600, 0.021},
    {"G.711 0.5 % slow", 8000, 160, false, 0.995, 0, 3600, 0.021},
    {"G.711 0.5 % fast, jitter 30 ms", 8000, 160, false, 1.005, 0.03, 3600, 0.079},
    {"G.711 0.5 % slow, jitter 30 ms", 8000, 160, false, 0.995, 0.03, 3600, 0.079},
    {"AAC 8 kHz 100 ppm fast", 8000, 1024, true, 1.0001, 0, 3600, 0.067},
    {"AAC 8 kHz 100 ppm slow", 8000, 1024, true, 0.9999, 0, 3600, 0.067},
    {"AAC 8 kHz 0.5 % fast", 8000, 1024, true, 1.005, 0, 3600, 0.067},
    {"AAC 8 kHz 0.5 % slow", 8000, 1024, true, 0.995, 0, 3600, 0.067},
    {"AAC 16 kHz 100 ppm fast", 16000, 1024, true, 1.0001, 0, 3600, 0.035},
    {"AAC 16 kHz 100 ppm slow", 16000, 1024, true, 0.9999, 0, 3600, 0.035},
    {"AAC 16 kHz 0.5 % fast", 16000, 1024, true, 1.005, 0, 3600, 0.035},
    {"AAC 16 kHz 0.5 % slow", 16000, 1024, true, 0.995, 0, 3600, 0.035},
};

INSTANTIATE_TEST_SUITE_P(, Mp4SoundLineOver, testing::ValuesIn(kStreams), [](const auto& test) {
  std::string name;
  for (const char* c = test.param.name; *c; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  }
  return name;
});

// Each packet plays where the samples before it, the silences and what was left out put it.
TEST_P(Mp4SoundLineOver, KeepsTheSoundWithItsStamps) {
  const Stream& stream = GetParam();
  std::mt19937 random(1);
  std::uniform_real_distribution<double> wobble(-stream.jitter, stream.jitter);
  Mp4SoundLine line;
  const double packet = static_cast<double>(stream.samples) / stream.rate;
  const auto packets = static_cast<int64_t>(stream.seconds / packet);
  std::optional<double> played_end;  // of the sound written so far, in seconds
  double worst = 0;
  int64_t left_out = 0;
  for (int64_t i = 0; i < packets; ++i) {
    const double stamp = static_cast<double>(i) * packet / stream.pace;
    const auto time = std::llround((stamp + wobble(random)) * 1e6);
    const auto placed = line.Place(time, stream.samples, stream.rate, stream.whole_frames ? stream.samples : 0);
    if (!placed) {
      ++left_out;
      continue;
    }
    const double start = static_cast<double>(*placed) / 1e6;
    // Silence fills a gap, and a packet that starts before the last ends is cut at its start.
    const double plays_at = played_end ? std::max(start, *played_end) : start;
    const double first_kept = plays_at - start;  // of the packet, in seconds
    played_end = start + packet;
    if (first_kept >= packet) continue;
    worst = std::max(worst, std::abs(plays_at - (stamp + first_kept / stream.pace)));
  }
  EXPECT_LE(worst, stream.limit) << left_out << " packets left out";
  const double expected_out = stream.pace > 1 ? static_cast<double>(packets) * (1 - 1 / stream.pace) : 0;
  EXPECT_LE(static_cast<double>(left_out) * packet, expected_out * packet + 2 * packet) << "too much left out";
}

}  // namespace
}  // namespace davoravevor
