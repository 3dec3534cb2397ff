#pragma once

#include <array>
#include <optional>

#include "platform/bytes.h"

// The header before each frame of an AAC stream (ISO/IEC 13818-7 and 14496-3).
namespace davoravevor {

inline constexpr size_t kAdtsHeaderBytes = 7;
inline constexpr size_t kMaxAdtsFrameBytes = 8191;

struct AdtsHeaderFields {
  uint32_t syncword : 12;
  uint32_t id : 1;
  uint32_t layer : 2;
  uint32_t protection_absent : 1;
  uint32_t profile : 2;
  uint32_t sampling_frequency_index : 4;
  uint32_t private_bit : 1;
  uint32_t channel_configuration : 3;
  uint32_t copy_flag : 1;
  uint32_t home : 1;
  uint32_t id_bit : 1;
  uint32_t id_start : 1;

  uint32_t aac_frame_length : 13;  // with the header
  uint32_t adts_buffer_fullness : 11;
  uint32_t number_of_raw_data_blocks_in_frame : 2;

  // With the checksum, when there is one.
  size_t HeaderBytes() const { return kAdtsHeaderBytes + (protection_absent ? 0 : 2); }
};
static_assert(sizeof(AdtsHeaderFields) == 8);

// Nothing without the sync word or with fewer than seven bytes. No other field is checked.
std::optional<AdtsHeaderFields> ParseAdtsHeader(Bytes header);

// Leaves both as they are without a header, and the rate as it is when the header's index names none.
void GetAdtsAudioInfo(Bytes header, uint32_t* channels, uint32_t* rate);

// Between sampling_frequency_index and Hz.
std::optional<uint32_t> AacRateOfIndex(uint32_t index);
std::optional<uint32_t> AacIndexOfRate(uint32_t rate);

// The header of an MPEG-4 AAC-LC frame without a checksum.
std::array<uint8_t, kAdtsHeaderBytes> MakeAdtsHeader(uint32_t rate_index, uint32_t channels, size_t payload_bytes);

}  // namespace davoravevor
