/*
 * Converts wide text to a double-byte code page with iconv, one character at a time, so that a
 * failure costs just that character.
 */
#include "platform/code_page.h"

#include <iconv.h>

#include <cstdint>

namespace davoravevor {

std::optional<std::string> EncodeInCodePage(std::wstring_view text, CodePage page) {
  constexpr size_t kMaxBytesPerCharacter = 2;
  std::string result(text.size() * kMaxBytesPerCharacter, '\0');

  const iconv_t converter = iconv_open(page == CodePage::kGbk ? "CP936" : "CP950", "UTF-32LE");
  if (reinterpret_cast<intptr_t>(converter) == -1) return std::nullopt;

  char* out = result.data();
  for (wchar_t c : text) {
    char* in = reinterpret_cast<char*>(&c);
    size_t in_left = sizeof c;
    size_t out_left = kMaxBytesPerCharacter;
    if (iconv(converter, &in, &in_left, &out, &out_left) == static_cast<size_t>(-1)) *out++ = '?';
  }
  iconv_close(converter);
  // The buffer was sized for two bytes a character, but an ASCII letter takes one: "A" and a
  // Chinese character fill 3 of 4.
  result.resize(out - result.data());
  return result;
}

}  // namespace davoravevor
