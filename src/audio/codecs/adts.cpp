/*
 * Reads and writes the seven-byte ADTS header as one 56-bit number, with the first byte at the
 * top. The parser takes fields off that number from the top down, and the writer shifts its values
 * to the same places. Rates are translated through kAacRates, where the position of a rate is its
 * index.
 */
#include "audio/codecs/adts.h"

#include <algorithm>

#include "platform/aac_config.h"

namespace davoravevor {
namespace {

constexpr uint32_t kSyncWord = 0xFFF;

}  // namespace

std::optional<AdtsHeaderFields> ParseAdtsHeader(Bytes header) {
  if (header.size() < kAdtsHeaderBytes) return std::nullopt;
  uint64_t bits = 0;
  for (const uint8_t byte : header.first(kAdtsHeaderBytes)) bits = bits << 8 | byte;
  // `left` counts the bits not yet read. It starts at 56, so the first call, for 12 bits, shifts
  // by 44 and gets the top of the number.
  auto next = [bits, left = kAdtsHeaderBytes * 8](unsigned count) mutable {
    left -= count;
    return static_cast<uint32_t>(bits >> left) & ((1u << count) - 1);
  };

  // Braced initialisers are evaluated in order, so these calls must stay in the order of the
  // fields in the header.
  const AdtsHeaderFields fields = {
      .syncword = next(12),
      .id = next(1),
      .layer = next(2),
      .protection_absent = next(1),
      .profile = next(2),
      .sampling_frequency_index = next(4),
      .private_bit = next(1),
      .channel_configuration = next(3),
      .copy_flag = next(1),
      .home = next(1),
      .id_bit = next(1),
      .id_start = next(1),
      .aac_frame_length = next(13),
      .adts_buffer_fullness = next(11),
      .number_of_raw_data_blocks_in_frame = next(2),
  };
  return fields.syncword == kSyncWord ? std::optional(fields) : std::nullopt;
}

void GetAdtsAudioInfo(Bytes header, uint32_t* channels, uint32_t* rate) {
  const auto fields = ParseAdtsHeader(header);
  if (!fields) return;
  *channels = fields->channel_configuration;
  *rate = AacRateOfIndex(fields->sampling_frequency_index).value_or(*rate);
}

std::optional<uint32_t> AacRateOfIndex(uint32_t index) {
  return index < kAacRates.size() ? std::optional(kAacRates[index]) : std::nullopt;
}

std::optional<uint32_t> AacIndexOfRate(uint32_t rate) {
  const auto found = std::ranges::find(kAacRates, rate);
  return found != kAacRates.end() ? std::optional<uint32_t>(found - kAacRates.begin()) : std::nullopt;
}

std::array<uint8_t, kAdtsHeaderBytes> MakeAdtsHeader(uint32_t rate_index, uint32_t channels, size_t payload_bytes) {
  constexpr uint64_t kFixedBits = 0xFFF1'4000'001F'FC;  // sync, no checksum, low complexity, variable bit rate
  // Nothing is masked here: the index must fit 4 bits, the channels 3 and the whole length 13, or
  // they run into their neighbours. A payload of 100 bytes is written as 107.
  const uint64_t bits =
      kFixedBits | uint64_t{rate_index} << 34 | uint64_t{channels} << 30 | (kAdtsHeaderBytes + payload_bytes) << 13;
  std::array<uint8_t, kAdtsHeaderBytes> header;
  for (size_t i = 0; i < header.size(); ++i) header[i] = static_cast<uint8_t>(bits >> 8 * (header.size() - 1 - i));
  return header;
}

}  // namespace davoravevor
