#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/aac_config.h"
#include "platform/bytes.h"
#include "platform/ffmpeg.h"
#include "platform/file.h"

struct AVFormatContext;
struct AVIOContext;

namespace davoravevor {

enum class Mp4Codec { kH264, kH265 };

struct Mp4VideoFormat {
  Mp4Codec codec = Mp4Codec::kH264;
  int width = 0;
  int height = 0;
  Bytes configuration;  // the content of the avcC or hvcC box
};

// libavformat's MP4 muxer on a file that we open ourselves, so that a path is never taken for a URL. The finished file
// has those of its three tracks that got samples.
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

  // Each track's decoding times, `time - delay`, must rise, by no more than kMaxStep; libavformat aborts the process
  // on some that don't, so they are refused here. A sample lasts until the next, and `duration` counts for the last.
  // A picture is shown `delay` ticks after it is decoded, at `time`.
  bool Write(Track track, Bytes sample, int64_t time, int64_t duration, bool key = true, int64_t delay = 0);

  // Stores a named value with the movie.
  bool SetTag(const std::string& name, const std::string& value);

  // Once. Writes the index, without which the file is of no use, and closes it. False when any write has failed.
  bool Finish();

 private:
  struct Deleter {
    void operator()(AVFormatContext* context) const;
    void operator()(AVIOContext* io) const;
  };

  struct TrackState {
    int stream = -1;
    std::optional<int64_t> last_time;
  };

  Mp4Container() = default;

  bool Open(const std::string& path);
  bool AddStreams(const Mp4VideoFormat& video);
  TrackState& StateOf(Track track) { return tracks_[static_cast<int>(track)]; }

  File file_;
  int64_t position_ = 0;
  std::unique_ptr<AVIOContext, Deleter> io_;
  std::unique_ptr<AVFormatContext, Deleter> context_;
  PacketPtr packet_ = MakePacket();
  TrackState tracks_[3];
  enum class State { kCreated, kWriting, kEnded } state_ = State::kCreated;
};

}  // namespace davoravevor
