#include "foundation/chinese_script.h"

#include <SimpleConverter.hpp>
#include <algorithm>
#include <stdexcept>

#include "foundation/text_convert.h"
#include "platform/code_page.h"

namespace davoravevor {
namespace {

// The script changes first: Big5 has no simplified characters, so they wouldn't survive the code page.
std::optional<std::string> Rewrite(const char* utf8, const char* tables, CodePage page) {
  const std::string well_formed = UnicodeStringToUtf8String(Utf8ToUnicodeString(utf8));
  try {
    return EncodeInCodePage(Utf8StringToUnicodeString(opencc::SimpleConverter(tables).Convert(well_formed)), page);
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

int Deliver(std::string_view text, char* destination, int size) {
  text.copy(destination, std::max(size, 0));
  return static_cast<int>(text.size());
}

}  // namespace

int Utf8ToGbkSimplified(const char* utf8, char* destination, int size) {
  if (!utf8 || !destination) return 0;
  const auto text = Rewrite(utf8, "t2s.json", CodePage::kGbk);
  return text ? Deliver(*text, destination, size) : 0;
}

int Utf8ToBig5Traditional(const char* utf8, char* destination, int size) {
  if (!utf8 || !destination) return 0;
  const auto text = Rewrite(utf8, "s2tw.json", CodePage::kBig5);  // Taiwan's variants are those that Big5 has
  return text ? Deliver(*text + '\0', destination, size) : 0;
}

}  // namespace davoravevor
