#pragma once

#include <string>

namespace davoravevor {

// A new random GUID as 32 upper-case hex digits, without braces or dashes.
std::string CreateGuidStringA();
std::wstring CreateGuidStringW();

}  // namespace davoravevor
