#pragma once

// Takes texts apart and puts them together. Pieces are never trimmed.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace davoravevor {

// The texts between the separators, empty ones included: always one more than there are separators.
template <typename Char>
std::vector<std::basic_string_view<Char>> PiecesOf(std::basic_string_view<Char> text, Char separator) {
  std::vector<std::basic_string_view<Char>> pieces;
  for (size_t end; (end = text.find(separator)) != text.npos; text.remove_prefix(end + 1)) {
    pieces.push_back(text.substr(0, end));
  }
  pieces.push_back(text);
  return pieces;
}

// Both append to `pieces`. The wide form leaves out the last piece when it is empty.
void SplitStringA(std::string_view text, char separator, std::vector<std::string>* pieces);
void SplitStringW(std::wstring_view text, wchar_t separator, std::vector<std::wstring>* pieces);

// Copies as much of `text` as fits before a terminator, and gives its length. An empty buffer gets nothing.
template <typename Char>
size_t CopyTerminated(std::basic_string_view<Char> text, std::span<Char> buffer) {
  if (buffer.empty()) return 0;
  const size_t length = text.copy(buffer.data(), buffer.size() - 1);
  buffer[length] = 0;
  return length;
}

template <typename Char>
using TextSlot = Char[64];

// One piece for each slot, cut to fit. Spare pieces are dropped and spare slots left alone.
void SplitToSlotsA(std::string_view text, char separator, std::span<TextSlot<char>> slots);
void SplitToSlotsW(std::wstring_view text, wchar_t separator, std::span<TextSlot<wchar_t>> slots);

// Fills the fields in turn until the text runs out, and gives what is left of it.
std::string SplitFixedWidthFields(std::string_view text, std::initializer_list<std::span<char>> fields);
std::string SplitFixedWidthFields2(std::string_view text, std::span<char> first, std::span<char> second);
std::string SplitFixedWidthFields3(std::string_view text, std::span<char> first, std::span<char> second,
                                   std::span<char> third);

// A text that ends after `length` characters or at a NUL, whichever comes first.
struct TextPiece {
  const char* text;
  int length = -1;  // negative: only a NUL ends it
};

std::string ConcatPieces(std::initializer_list<TextPiece> pieces);
std::string ConcatPieces2(TextPiece first, TextPiece second);
std::string ConcatPieces3(TextPiece first, TextPiece second, TextPiece third);

}  // namespace davoravevor
