#include "foundation/text_chinese.h"

#include <algorithm>

#include "platform/code_page.h"

namespace davoravevor {
namespace {

int ToBuffer(const wchar_t* source, CodePage page, char* destination, int size) {
  if (!source || !destination) return 0;
  const auto text = EncodeInCodePage(source, page);
  if (!text || std::ssize(*text) >= size) return 0;
  std::copy_n(text->c_str(), text->size() + 1, destination);
  return static_cast<int>(text->size() + 1);
}

}  // namespace

int UnicodeToGbk(const wchar_t* source, char* destination, int size) {
  return ToBuffer(source, CodePage::kGbk, destination, size);
}

int UnicodeToBig5(const wchar_t* source, char* destination, int size) {
  return ToBuffer(source, CodePage::kBig5, destination, size);
}

std::string UnicodeToGbkString(const wchar_t* source, uint32_t length) {
  if (!source) return {};
  return UnicodeStringToGbkString(length == kTerminated ? source : std::wstring_view(source, length));
}

std::string Utf8ToGbkString(const char* source, uint32_t length) {
  return UnicodeStringToGbkString(Utf8ToUnicodeString(source, length));
}

std::string UnicodeStringToGbkString(std::wstring_view text) {
  if (text.empty() || text.front() == 0) return {};
  return EncodeInCodePage(text, CodePage::kGbk).value_or("");
}

std::string Utf8StringToGbkString(std::string_view text) {
  return UnicodeStringToGbkString(Utf8StringToUnicodeString(text));
}

}  // namespace davoravevor
