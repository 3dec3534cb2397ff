#include "foundation/config.h"

#include <ini.h>

#include <charconv>
#include <fstream>

#include "foundation/ascii.h"
#include "foundation/module_path.h"
#include "foundation/settings.h"

namespace davoravevor {
namespace {

struct Lookup {
  const char* section;
  const char* key;
  std::optional<std::string> value;
};

// Feeds inih one line. Left to itself, inih would take an indented key for the rest of the value above it, and cut a
// line that exceeds its buffer; here the indent goes and such a line is passed over.
char* ReadLine(char* buffer, int size, void* stream) {
  std::string line;
  if (!std::getline(*static_cast<std::istream*>(stream), line)) return nullptr;
  line.erase(0, line.find_first_not_of(" \t"));
  buffer[std::ssize(line) < size ? line.copy(buffer, line.size()) : 0] = '\0';
  return buffer;
}

int OnValue(void* user, const char* section, const char* key, const char* value) {
  Lookup& lookup = *static_cast<Lookup*>(user);
  if (!lookup.value && key && value && EqualsIgnoringCase(section, lookup.section) &&
      EqualsIgnoringCase(key, lookup.key)) {
    lookup.value = value;
  }
  return 1;
}

}  // namespace

std::optional<std::string> ReadIniString(const std::string& path, const char* section, const char* key) {
  std::ifstream file(path);
  Lookup lookup{section, key, std::nullopt};
  ini_parse_stream(ReadLine, static_cast<std::istream*>(&file), OnValue, &lookup);
  return lookup.value;
}

int32_t ReadIniInt(const std::string& path, const char* section, const char* key, int32_t fallback) {
  const std::string text = ReadIniString(path, section, key).value_or("");
  int32_t number = fallback;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

int32_t ReadConfigInt(const char* section, const char* key, int32_t fallback) {
  return ReadIniInt(GetModuleIniPath(g_hDllModule), section, key, fallback);
}

}  // namespace davoravevor
