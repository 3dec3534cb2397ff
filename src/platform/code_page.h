#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace davoravevor {

enum class CodePage { kGbk = 936, kBig5 = 950 };

// A character that the code page lacks becomes '?'. Nothing when the system doesn't have the code page.
std::optional<std::string> EncodeInCodePage(std::wstring_view text, CodePage page);

}  // namespace davoravevor
