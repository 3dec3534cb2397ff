/*
 * Checks how ADTS headers are taken apart bit by bit, and that a value which the header doesn't
 * settle leaves the caller's variable alone.
 */
#include "audio/codecs/adts.h"

#include <gmock/gmock.h>

namespace davoravevor::test {
namespace {

TEST(Adts, ReadsEveryField) {
  // Neighbouring fields differ, so that a shift by one bit shows. The frame length, for example,
  // is put together from the last two bits of 0x6A, all of 0x46 and the first three bits of 0x95,
  // which gives 0x1234.
  const uint8_t header[] = {0xFF, 0xFA, 0x93, 0x6A, 0x46, 0x95, 0x56};
  const AdtsHeaderFields f = ParseAdtsHeader(header).value();
  const std::vector<uint32_t> fields = {f.id,
                                        f.layer,
                                        f.protection_absent,
                                        f.profile,
                                        f.sampling_frequency_index,
                                        f.private_bit,
                                        f.channel_configuration,
                                        f.copy_flag,
                                        f.home,
                                        f.id_bit,
                                        f.id_start,
                                        f.aac_frame_length,
                                        f.adts_buffer_fullness,
                                        f.number_of_raw_data_blocks_in_frame};
  EXPECT_THAT(fields, testing::ElementsAre(1, 1, 0, 2, 4, 1, 5, 1, 0, 1, 0, 0x1234, 0x555, 2));
  // A protection_absent of 0 means that a checksum of 2 bytes follows the 7 fixed ones.
  EXPECT_EQ(f.HeaderBytes(), 9u);
}

// The 99s stand for values that the caller had before. In 0x6C the index bits are 1011, or 11,
// which means 8000 Hz. Index 13 has no rate, so just the channels change.
TEST(Adts, ChangesOnlyWhatTheHeaderTells) {
  const struct {
    std::vector<uint8_t> header;
    uint32_t channels, rate;
  } cases[] = {
      {{0xFF, 0xF1, 0x6C, 0x40, 0, 0, 0}, 1, 8000},
      {{0xFF, 0xF1, 0x74, 0x80, 0, 0, 0}, 2, 99},   // index 13
      {{0xFF, 0xE1, 0x6C, 0x40, 0, 0, 0}, 99, 99},  // no sync
      {{0xFF, 0xF1, 0x6C, 0x40, 0, 0}, 99, 99},     // cut short
  };
  for (const auto& expected : cases) {
    uint32_t channels = 99, rate = 99;
    GetAdtsAudioInfo(expected.header, &channels, &rate);
    EXPECT_EQ(std::pair(channels, rate), std::pair(expected.channels, expected.rate));
  }
}

}  // namespace
}  // namespace davoravevor::test
