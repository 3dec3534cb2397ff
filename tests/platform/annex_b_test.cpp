/*
 * Runs AnnexBReader over small streams and compares the units it gives with the expected ones.
 */
#include "platform/annex_b.h"

#include <gtest/gtest.h>

#include <vector>

namespace davoravevor {
namespace {

using Unit = std::vector<uint8_t>;

TEST(AnnexB, GivesTheUnitsWithoutStartCodesAndPadding) {
  const struct {
    Unit stream;
    std::vector<Unit> units;
  } cases[] = {
      {{}, {}},
      {{5, 0, 1, 6}, {}},
      {{0, 0, 1}, {}},
      {{2, 0, 0, 0, 7, 7, 0, 0, 1, 8}, {{7, 7}, {8}}},
      {{0, 0, 0, 0, 0, 0, 0, 0, 1, 8}, {{8}}},
      {{0, 0, 0, 1, 7, 0, 0, 1, 8, 0, 0, 0, 1, 5}, {{7}, {8}, {5}}},
      {{9, 9, 0, 0, 1, 1, 0, 1, 0, 0, 3, 1, 0, 0}, {{1, 0, 1, 0, 0, 3, 1}}},
      {{0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1}, {{1}}},
  };
  // Bytes before the first start code and zeros at the end are dropped, and empty units are
  // skipped, but a 0 0 3 inside a unit stays.
  for (const auto& c : cases) {
    std::vector<Unit> units;
    for (AnnexBReader reader(c.stream); const auto unit = reader.Next();)
      units.emplace_back(unit->begin(), unit->end());
    EXPECT_EQ(units, c.units);
  }
}

}  // namespace
}  // namespace davoravevor
