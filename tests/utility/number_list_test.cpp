#include "utility/number_list.h"

#include <gmock/gmock.h>

namespace davoravevor::test {
namespace {

using testing::ElementsAre;

TEST(NumberList, PlainNumbersKeepTheirLowBits) {
  IntList list = {9};
  SplitToIntsA("1,,\t+2z,x,4294967297,99999999999999999999,-99999999999999999999,- 3,", ',', &list);
  EXPECT_THAT(list, ElementsAre(9, 1, 2, 0, 1, -1, 0, 0));
  IntSet set;
  ParseIntSetW(L"5;-2;;5;1-3", ';', &set);
  EXPECT_THAT(set, ElementsAre(-2, 1, 5));
}

TEST(NumberList, RangesRunEitherWayAndSaturate) {
  const std::pair<const char*, IntList> cases[] = {
      {"1-3,7,,10-8", {1, 2, 3, 7, 10, 9, 8}},
      {"-5,-1-1,-2--3", {-5, -1, 0, 1, -2, -3}},
      {"2-,4-4", {2, 1, 0, 4}},
      {"2147483646-4294967297", {INT32_MAX - 1, INT32_MAX}},
      {"-2147483647--2147483649", {INT32_MIN + 1, INT32_MIN}},
      {"1,0-2000000000,-2147483648-2147483647,1048576-0,2", {1, 2}},
  };
  for (const auto& [text, expected] : cases) {
    IntList list;
    ParseIntRangesA(text, ',', &list);
    EXPECT_EQ(list, expected) << text;
  }

  IntSet set;
  ParseIntRangeSetW(L"5,1-3,2", ',', &set);
  EXPECT_THAT(set, ElementsAre(1, 2, 3, 5));

  int count = 0;
  ForEachInRangeSetA("1-1048576", [&](int32_t) { return ++count; });
  EXPECT_EQ(count, 1048576) << "the largest range";
}

TEST(NumberList, JoinsShortenRunsAndLoseNoNumber) {
  const std::pair<IntSet, const char*> cases[] = {
      {{}, ""},
      {{1, 2, 4, 5, 6, 9}, "1,2,4-6,9"},
      {{-1, 0, 5}, "-1,0,5"},
      {{-1, 3}, "-1,3"},
      {{INT32_MIN, -4, -3, -2, INT32_MAX - 1, INT32_MAX}, "-2147483648,-4--2,2147483646,2147483647"},
  };
  for (const auto& [set, expected] : cases) {
    EXPECT_EQ(JoinRangeListA(set, nullptr), expected);
    IntSet read;
    ParseIntRangeSetA(expected, ',', &read);
    EXPECT_EQ(read, set);
  }
  EXPECT_EQ(JoinRangeListW({1, 2, 4}, L";"), L"1,2;4") << "a pair always has a comma";
  EXPECT_EQ(JoinIntsA({1, 3, 2}, "; "), "1; 3; 2");
  EXPECT_EQ(JoinIntSetW({3, 1, 2}, nullptr), L"1,2,3");
}

}  // namespace
}  // namespace davoravevor::test
