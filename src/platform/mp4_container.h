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
// file's index. While it is written the file is a fragmented movie that plays up to its last fragment, and a fragment
// holds less than a second; the close writes the movie box after the samples and hides the fragments inside the media
// data, so that the finished file is a plain movie. The finished file has those tracks that got samples. Each track is
// shown from its first time, from time 0 at the soonest.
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
  // The audio format that is likely to come, before it does: until the first fragment, so that the fragments carry
  // sound that begins later. Sound of another format is only in the finished file, and an audio track that gets no
  // sample is only in the fragments.
  void ExpectAudioFormat(const AacConfig& config);

  // Each track's decoding times, `time - delay`, must rise, by no more than kMaxStep. A sample lasts until the next,
  // and `duration` counts for the last. A picture is shown `delay` ticks after it is decoded, at `time`. A sample that
  // can't be written fails alone, and leaves its place to the next.
  bool Write(Track track, Bytes sample, int64_t time, int64_t duration, bool key = true, int64_t delay = 0);

  // Stores a named value with the movie, as metadata of keys.
  bool SetTag(const std::string& name, const std::string& value);

  // Writes the index and closes the file. False when that fails: the file then still plays what its fragments hold,
  // and a later call goes on from the step that failed. Once it has succeeded, later calls change nothing.
  bool Finish();
  // Whether a call of Finish may still write the index: false once it is written, or can't be.
  bool CanFinish() const { return state_ != State::kEnded; }

  // The most media time that a fragment holds, in movie ticks.
  static constexpr int64_t kFragmentTicks = kVideoScale / 2;

 private:
  Mp4Container() = default;

  // How a track is shown: it waits `empty` movie ticks, then shows `shown` movie ticks of its media from
  // `media_time`.
  struct Edit;
  static Edit EditOf(const Mp4TrackIndex& index);

  // What a fragment needs of a sample.
  struct FragmentSample {
    uint64_t offset = 0;
    uint32_t size = 0;
    int64_t decoded = 0;
    int64_t duration = 0;  // until the next sample
    int64_t delay = 0;
    bool key = false;
  };
  // The samples of a track in the fragment that is being written. A sample joins once the next one gives its length.
  struct TrackFragment {
    std::optional<FragmentSample> last;
    std::vector<FragmentSample> samples;
    int64_t origin = 0;  // the decoding time at media time 0 in the fragments
    bool in_movie = false;
  };
  // The steps of the close, in order. Each leaves a file that plays.
  enum class Closing { kFragment, kMovie, kNamed, kCovered, kHeader, kUncovered, kDone };

  // None until the track's format is known.
  std::optional<Mp4TrackIndex>& IndexOf(Track track) { return indexes_[static_cast<int>(track)]; }
  const std::optional<Mp4TrackIndex>& IndexOf(Track track) const { return indexes_[static_cast<int>(track)]; }
  TrackFragment& FragmentOf(Track track) { return fragments_[static_cast<int>(track)]; }
  bool WriteSample(Bytes sample);
  void AddToFragment(Track track, const FragmentSample& sample);
  bool EndFragment(bool last);
  void WriteFragmentMovie(Mp4Boxes& boxes);
  void WriteFragment(Mp4Boxes& boxes);
  bool Close();
  bool WriteMovie();
  void WriteTrack(Mp4Boxes& boxes, Track track, const Mp4TrackIndex* index, const Edit& edit, uint32_t id) const;
  void WriteTags(Mp4Boxes& boxes) const;
  bool WriteByte(uint64_t at, uint8_t value);

  File file_;
  uint64_t free_at_ = 0;  // a free box, and room behind it for the media data's header
  uint64_t position_ = 0;
  uint64_t movie_at_ = 0;

  std::optional<uint64_t> fragment_at_;  // of the fragment that is being written
  int64_t fragment_start_ = 0;           // its first decoding time, in movie ticks
  uint32_t fragments_written_ = 0;
  TrackFragment fragments_[3];
  Closing closing_ = Closing::kFragment;
  Mp4VideoFormat video_;
  std::vector<uint8_t> video_configuration_;  // what video_ holds
  std::optional<AacConfig> audio_;
  std::optional<AacConfig> expected_audio_;
  std::optional<AacConfig> fragment_audio_;  // the audio format of the fragments' movie box
  std::vector<std::pair<std::string, std::string>> tags_;
  std::optional<Mp4TrackIndex> indexes_[3];
  enum class State { kCreated, kWriting, kClosing, kEnded } state_ = State::kCreated;
  bool finished_ = false;
};

}  // namespace davoravevor
