#include "foundation/text_extras.h"

#include <fstream>

#include "foundation/ascii.h"
#include "foundation/text_convert.h"

namespace davoravevor {
namespace {

template <typename From, typename To>
int Allocate(std::basic_string<To> (*convert)(const From*, uint32_t), const From* source, std::unique_ptr<To[]>* out) {
  if (!source || !out) return 0;
  const std::basic_string<To> text = convert(source, kTerminated);
  *out = std::make_unique<To[]>(text.size() + 1);
  return static_cast<int>(text.copy(out->get(), text.size()) + 1);
}

}  // namespace

int Utf8ToWide(const char* source, std::unique_ptr<wchar_t[]>* out) {
  return Allocate(Utf8ToUnicodeString, source, out);
}

int AnsiToWide(const char* source, std::unique_ptr<wchar_t[]>* out) {
  return Allocate(AnsiToUnicodeString, source, out);
}

int WideToAnsi(const wchar_t* source, std::unique_ptr<char[]>* out) {
  return Allocate(UnicodeToAnsiString, source, out);
}

int WideToUtf8(const wchar_t* source, std::unique_ptr<char[]>* out) {
  return Allocate(UnicodeToUtf8String, source, out);
}

int Utf8ToAnsi(const char* source, std::unique_ptr<char[]>* out) {
  return Allocate(Utf8ToAnsiString, source, out);
}

int AnsiToUtf8(const char* source, std::unique_ptr<char[]>* out) {
  return Allocate(AnsiToUtf8String, source, out);
}

bool IsUtf8BomFile(const char* path) {
  char head[3];
  return path && std::ifstream(path, std::ios::binary).read(head, sizeof head) &&
         std::string_view(head, sizeof head) == "\xEF\xBB\xBF";
}

bool IsUtf8BomFileW(const wchar_t* path) {
  return IsUtf8BomFile(UnicodeToAnsiString(path).c_str());
}

uint8_t HexCharToNibble(char c) {
  const size_t value = std::string_view("0123456789abcdef").find(ToLowerAscii(c));
  return value == std::string_view::npos ? 0xFF : static_cast<uint8_t>(value);
}

uint8_t HexPairToByte(const char* pair) {
  return static_cast<uint8_t>(HexCharToNibble(pair[0]) * 16 + HexCharToNibble(pair[1]));
}

}  // namespace davoravevor
