#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace davoravevor {

// The first value of a key in an INI file. Sections and keys are matched without regard to case.
std::optional<std::string> ReadIniString(const std::string& path, const char* section, const char* key);

// The number that the value begins with; `fallback` when the file, the key or such a number is missing.
int32_t ReadIniInt(const std::string& path, const char* section, const char* key, int32_t fallback);

// A number from the library's own configuration file, which is read anew at each call.
int32_t ReadConfigInt(const char* section, const char* key, int32_t fallback);

}  // namespace davoravevor
