#pragma once

// Lists of numbers such as "1-4,6". The readers add to what their output already holds.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "utility/decimal.h"
#include "utility/split.h"

namespace davoravevor {

using IntList = std::vector<int32_t>;
using IntSet = std::set<int32_t>;

inline constexpr int64_t kMaxRangeValues = 1 << 20;

inline void PushIntValue(IntList* list, int32_t value) {
  list->push_back(value);
}

inline void InsertIntValue(IntSet* set, int32_t value) {
  set->insert(value);
}

// Visits the values of "7", "3-5" or "5-3" in that order. A leading '-' is a sign. An empty piece has no values, and
// neither has a range of more than kMaxRangeValues.
template <typename Char>
void ForEachInRange(std::basic_string_view<Char> piece, const std::function<void(int32_t)>& visit) {
  if (piece.empty()) return;
  const size_t dash = piece.find('-', 1);
  const int64_t from = ReadDecimal<int32_t, Char>(piece);
  const int64_t to = dash == piece.npos ? from : ReadDecimal<int32_t, Char>(piece.substr(dash + 1));
  if (std::abs(to - from) >= kMaxRangeValues) return;
  const int step = from < to ? 1 : -1;
  for (int64_t value = from; value != to + step; value += step) visit(static_cast<int32_t>(value));
}
inline constexpr auto& ForEachInRangeA = ForEachInRange<char>;
inline constexpr auto& ForEachInRangeW = ForEachInRange<wchar_t>;
// Whatever a visitor returns is ignored.
inline constexpr auto& ForEachInRangeSetA = ForEachInRange<char>;
inline constexpr auto& ForEachInRangeSetW = ForEachInRange<wchar_t>;

// One number from each piece that isn't empty. A number beyond 32 bits keeps its low ones.
template <typename Char, typename Numbers, void (*Add)(Numbers*, int32_t)>
void ParseNumbers(std::basic_string_view<Char> text, Char separator, Numbers* numbers) {
  for (const auto piece : PiecesOf(text, separator)) {
    if (!piece.empty()) Add(numbers, static_cast<int32_t>(ReadDecimal<int64_t, Char>(piece)));
  }
}
inline constexpr auto& SplitToIntsA = ParseNumbers<char, IntList, PushIntValue>;
inline constexpr auto& SplitToIntsW = ParseNumbers<wchar_t, IntList, PushIntValue>;
inline constexpr auto& ParseIntSetA = ParseNumbers<char, IntSet, InsertIntValue>;
inline constexpr auto& ParseIntSetW = ParseNumbers<wchar_t, IntSet, InsertIntValue>;

// Each piece is a number or a range. A number beyond 32 bits saturates.
template <typename Char, typename Numbers, void (*Add)(Numbers*, int32_t)>
void ParseRanges(std::basic_string_view<Char> text, Char separator, Numbers* numbers) {
  for (const auto piece : PiecesOf(text, separator)) ForEachInRange(piece, std::bind_front(Add, numbers));
}
inline constexpr auto& ParseIntRangesA = ParseRanges<char, IntList, PushIntValue>;
inline constexpr auto& ParseIntRangesW = ParseRanges<wchar_t, IntList, PushIntValue>;
inline constexpr auto& ParseIntRangeSetA = ParseRanges<char, IntSet, InsertIntValue>;
inline constexpr auto& ParseIntRangeSetW = ParseRanges<wchar_t, IntSet, InsertIntValue>;

// Appends "3", "3,4" or "3-5", after the separator when `out` isn't empty. Here and below a null separator is ",".
template <typename Char>
void FormatRun(int32_t first, int32_t last, const Char* separator, std::basic_string<Char>* out) {
  constexpr Char kComma[] = {',', 0};
  if (!out->empty()) *out += separator ? separator : kComma;
  *out += Int64ToString<Char>(first);
  if (last == first) return;
  *out += last == int64_t{first} + 1 ? ',' : '-';
  *out += Int64ToString<Char>(last);
}
inline constexpr auto& FormatRunA = FormatRun<char>;
inline constexpr auto& FormatRunW = FormatRun<wchar_t>;

template <typename Char, typename Numbers>
std::basic_string<Char> JoinNumbers(const Numbers& numbers, const Char* separator) {
  std::basic_string<Char> text;
  for (const int32_t value : numbers) FormatRun(value, value, separator, &text);
  return text;
}
inline constexpr auto& JoinIntsA = JoinNumbers<char, IntList>;
inline constexpr auto& JoinIntsW = JoinNumbers<wchar_t, IntList>;
inline constexpr auto& JoinIntSetA = JoinNumbers<char, IntSet>;
inline constexpr auto& JoinIntSetW = JoinNumbers<wchar_t, IntSet>;

// Shortens runs of consecutive numbers.
template <typename Char>
std::basic_string<Char> JoinRangeList(const IntSet& numbers, const Char* separator) {
  std::basic_string<Char> text;
  for (auto next = numbers.begin(); next != numbers.end();) {
    const int32_t first = *next;
    int32_t last = first;
    while (++next != numbers.end() && *next == last + 1) last = *next;
    FormatRun(first, last, separator, &text);
  }
  return text;
}
inline constexpr auto& JoinRangeListA = JoinRangeList<char>;
inline constexpr auto& JoinRangeListW = JoinRangeList<wchar_t>;

}  // namespace davoravevor
