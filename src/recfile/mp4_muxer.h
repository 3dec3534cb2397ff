#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/aac_config.h"
#include "platform/bytes.h"
#include "platform/mp4_file.h"

namespace davoravevor {

// Writes H.264, AAC and text into one MP4 file. Each track is made on first use, the video track first: the file
// begins at the stamp of its first picture, and refuses other samples until then. For one thread at a time.
class CMp4Muxer {
 public:
  static uint32_t SampleRateIndex(uint32_t rate) { return NearestAacRateIndex(rate); }

  // Does nothing while a file is open.
  bool Create(const std::string& path);
  // False when any write has failed. When the index couldn't be written, the file stays open and a later call tries
  // that again; Unfinished says so. Destruction closes too, as far as it can.
  bool Close();
  bool Unfinished() const { return file_ && file_->unfinished(); }

  // These describe an audio track that is made later. SetEsConfig ignores any length but 2.
  void SetAacConfig(uint32_t rate, uint32_t channels = 1) { next_config_ = AacConfig::LowComplexity(rate, channels); }
  void SetEsConfig(Bytes config);
  // The audio track's likely format, before it is made, so that the file may carry sound that begins late from its
  // first fragment on.
  void ExpectAudio(uint32_t rate, uint32_t channels);

  // Both do nothing when the track exists. A width or height of 0 is read from the frame.
  bool AddVideoTrack(Bytes key_frame, uint16_t width, uint16_t height, int fps);
  bool AddAudioTrack();

  // One Annex B access unit.
  bool WriteVideo(Bytes frame, uint64_t stamp, bool key);
  // One AAC frame, raw or behind an ADTS header.
  bool WriteAudio(Bytes frame, uint64_t stamp);
  // `ms` counts from the previous line, and for the first line from the first picture.
  bool WriteText(std::string_view text, uint64_t ms);

  // Named values in the movie's metadata. The bytes are text.
  bool SetBytesProperty(const std::string& name, Bytes value);
  bool SetIntegerProperty(const std::string& name, int64_t value);

 private:
  static constexpr int kDefaultFps = 25;

  // Follows every sample that was written.
  void OnSampleWritten(Mp4Container::Track, size_t /*length*/, uint64_t /*stamp*/, bool /*sync*/) {}

  int64_t TimeOf(uint64_t stamp) const { return static_cast<int64_t>(stamp - *first_stamp_); }

  std::unique_ptr<Mp4File> file_;
  std::optional<uint64_t> first_stamp_;
  AacConfig next_config_ = AacConfig::LowComplexity(8000, 1);
  std::optional<AacConfig> track_config_;
  uint64_t last_text_ms_ = 0;
};

}  // namespace davoravevor
