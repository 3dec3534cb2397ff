#include "utility/split.h"

namespace davoravevor {
namespace {

template <typename Char>
void SplitToSlots(std::basic_string_view<Char> text, Char separator, std::span<TextSlot<Char>> slots) {
  const auto pieces = PiecesOf(text, separator);
  for (size_t i = 0; i < pieces.size() && i < slots.size(); ++i) CopyTerminated<Char>(pieces[i], slots[i]);
}

}  // namespace

void SplitStringA(std::string_view text, char separator, std::vector<std::string>* pieces) {
  for (const std::string_view piece : PiecesOf(text, separator)) pieces->emplace_back(piece);
}

void SplitStringW(std::wstring_view text, wchar_t separator, std::vector<std::wstring>* pieces) {
  for (const std::wstring_view piece : PiecesOf(text, separator)) pieces->emplace_back(piece);
  if (pieces->back().empty()) pieces->pop_back();
}

void SplitToSlotsA(std::string_view text, char separator, std::span<TextSlot<char>> slots) {
  SplitToSlots(text, separator, slots);
}

void SplitToSlotsW(std::wstring_view text, wchar_t separator, std::span<TextSlot<wchar_t>> slots) {
  SplitToSlots(text, separator, slots);
}

std::string SplitFixedWidthFields(std::string_view text, std::initializer_list<std::span<char>> fields) {
  for (const std::span<char> field : fields) {
    text.remove_prefix(CopyTerminated(text, field));
    if (text.empty()) break;
  }
  return std::string(text);
}

std::string SplitFixedWidthFields2(std::string_view text, std::span<char> first, std::span<char> second) {
  return SplitFixedWidthFields(text, {first, second});
}

std::string SplitFixedWidthFields3(std::string_view text, std::span<char> first, std::span<char> second,
                                   std::span<char> third) {
  return SplitFixedWidthFields(text, {first, second, third});
}

std::string ConcatPieces(std::initializer_list<TextPiece> pieces) {
  std::string result;
  for (const auto& [text, length] : pieces) {
    for (ptrdiff_t i = 0; i != length && text[i]; ++i) result += text[i];
  }
  return result;
}

std::string ConcatPieces2(TextPiece first, TextPiece second) {
  return ConcatPieces({first, second});
}

std::string ConcatPieces3(TextPiece first, TextPiece second, TextPiece third) {
  return ConcatPieces({first, second, third});
}

}  // namespace davoravevor
