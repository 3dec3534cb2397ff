#include <gmock/gmock.h>

#include "support/failing_allocations.h"
#include "utility/decimal.h"
#include "utility/grow_buffer.h"
#include "utility/guid.h"
#include "utility/hex.h"

namespace davoravevor::test {
namespace {

using testing::ElementsAre;

std::string TextOf(const GrowBuffer& buffer) {
  return {buffer.data.get(), buffer.data.get() + buffer.used};
}

TEST(Hex, ReadsAndWrites) {
  EXPECT_THAT(HexStringToBytes("0aFFG1-9e"), ElementsAre(0x0A, 0xFF, 0x01, 0x09));
  EXPECT_EQ(HexStringToBytesA("410042"), std::string("A\0B", 3));

  const uint8_t bytes[] = {0x0A, 0xFF, 0x00};
  EXPECT_EQ(BytesToHexA(bytes), "0AFF00");
  EXPECT_EQ(BytesToHexStringW(bytes, L"0x", L", "), L"0x0A, FF, 00, ");
  EXPECT_EQ(BytesToHexStringA({}, "0x", " "), "0x");

  EXPECT_EQ(Int64ToHexStringA(-1), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(Int64ToHexStringW(0xA0), L"A0");
  EXPECT_EQ(Int64ToStringW(INT64_MIN), L"-9223372036854775808");
}

TEST(Guid, IsWellFormedAndNew) {
  const std::string guid = CreateGuidStringA();
  EXPECT_THAT(guid, testing::MatchesRegex("[0-9A-F]{12}4[0-9A-F]{3}[89AB][0-9A-F]{15}"));
  EXPECT_NE(guid, CreateGuidStringA());
  EXPECT_EQ(CreateGuidStringW().size(), 32u);
}

TEST(GrowBuffer, GrowsInFoursAndKeepsItsContents) {
  GrowBuffer buffer;
  EXPECT_FALSE(AppendToGrowBuffer(ToBytes("hello", 5), &buffer, 0));
  EXPECT_EQ(buffer.capacity, 4);
  EXPECT_TRUE(AppendToGrowBuffer(ToBytes("hello", 5), &buffer, 0));
  EXPECT_EQ(buffer.capacity, 8);
  EXPECT_TRUE(AppendToGrowBuffer({buffer.data.get(), 5}, &buffer, 3)) << "its own bytes";
  EXPECT_EQ(buffer.capacity, 16);

  EXPECT_FALSE(AppendToGrowBuffer(ToBytes("1234567", 7), &buffer, UINT32_MAX));
  const FailingAllocations failing(1000);
  EXPECT_FALSE(AppendToGrowBuffer(ToBytes("1234567", 7), &buffer, 1000));
  EXPECT_EQ(buffer.capacity, 16);
  EXPECT_EQ(TextOf(buffer), "hellohello");

  EXPECT_EQ(AllocZeroed(&buffer.data, 1000), 0);
  EXPECT_EQ(buffer.data, nullptr);
}

TEST(GrowBuffer, RoundingNeverCutsIntoTheContents) {
  GrowBuffer buffer;
  buffer.used = buffer.capacity = AllocZeroed(&buffer.data, 5);
  EXPECT_FALSE(AppendToGrowBuffer(ToBytes("x", 1), &buffer, 0));
  EXPECT_EQ(TextOf(buffer), std::string(5, '\0'));
}

}  // namespace
}  // namespace davoravevor::test
