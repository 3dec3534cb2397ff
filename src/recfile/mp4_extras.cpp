/*
 * Tags an open file's metadata, replaces the two bytes that describe later sound, and packs the
 * seven-byte ADTS header of an AAC frame.
 */
#include <algorithm>

#include "recfile/mp4_muxer.h"
#include "recfile/rec_writer_mp4.h"

// The operations of the MP4 writer and its muxer that the library itself doesn't call.
namespace davoravevor {

void CMp4Muxer::SetEsConfig(Bytes config) {
  // A track configuration that AddAudioTrack has already copied stays as it is until Close.
  if (config.size() == next_config_.bytes.size()) std::ranges::copy(config, next_config_.bytes.begin());
}

bool CMp4Muxer::SetBytesProperty(const std::string& name, Bytes value) {
  const bool is_text = std::ranges::find(value, 0) == value.end();
  return file_ && is_text && file_->SetTag(name, {value.begin(), value.end()});
}

bool CMp4Muxer::SetIntegerProperty(const std::string& name, int64_t value) {
  return file_ && file_->SetTag(name, std::to_string(value));
}

std::array<uint8_t, kAdtsHeaderBytes> CRecWriterMp4::BuildAdtsHeader(uint32_t profile, uint32_t rate_index,
                                                                     uint32_t channels, uint32_t frame_length,
                                                                     uint32_t raw_blocks) {
  const auto byte = [](uint32_t value) { return static_cast<uint8_t>(value); };
  // The 13 bits of frame_length span three bytes: 300 puts 0 in the low bits of the fourth, 37 in
  // the fifth and 4 << 5 | 0x1F = 0x9F in the sixth.
  return {0xFF,
          0xF9,
          byte(profile << 6 | rate_index << 2 | channels >> 2),
          byte((channels & 3) << 6 | frame_length >> 11),
          byte(frame_length >> 3),
          byte((frame_length & 7) << 5 | 0x1F),
          byte(0xFC | (raw_blocks & 3))};
}

}  // namespace davoravevor
