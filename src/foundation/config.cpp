#include "foundation/config.h"

#include <ini.h>

#include <algorithm>
#include <charconv>
#include <fstream>

#include "foundation/ascii.h"
#include "foundation/module_path.h"
#include "foundation/settings.h"

namespace davoravevor {
namespace {

struct Lookup {
  std::ifstream file;
  const char* section;
  const char* key;
  std::optional<std::string> long_value = {};  // of the current line, when inih was given only its key
  std::optional<std::string> value = {};
};

// Feeds inih one line. Left to itself, inih would take an indented key for the rest of the value above it, and cut a
// line that exceeds its buffer; here the indent goes and the value of such a line is held back, whole.
char* ReadLine(char* buffer, int size, void* user) {
  constexpr char kBlanks[] = " \t\r";
  Lookup& lookup = *static_cast<Lookup*>(user);
  std::string line;
  if (!std::getline(lookup.file, line)) return nullptr;
  line.erase(0, line.find_first_not_of(kBlanks));

  lookup.long_value.reset();
  if (std::ssize(line) >= size) {
    line.erase(std::min({line.find(" ;"), line.find("\t;"), line.size()}));  // a comment
    line.erase(line.find_last_not_of(kBlanks) + 1);
    if (const size_t equals = line.find('='); equals != line.npos) {
      lookup.long_value = line.substr(std::min(line.find_first_not_of(kBlanks, equals + 1), line.size()));
      line.erase(equals + 1);
    }
  }
  buffer[std::ssize(line) < size ? line.copy(buffer, line.size()) : 0] = '\0';
  return buffer;
}

int OnValue(void* user, const char* section, const char* key, const char* value) {
  Lookup& lookup = *static_cast<Lookup*>(user);
  if (!lookup.value && key && value && EqualsIgnoringCase(section, lookup.section) &&
      EqualsIgnoringCase(key, lookup.key)) {
    lookup.value = lookup.long_value.value_or(value);
  }
  return 1;
}

}  // namespace

std::optional<std::string> ReadIniString(const std::string& path, const char* section, const char* key) {
  Lookup lookup{std::ifstream(path), section, key};
  ini_parse_stream(ReadLine, &lookup, OnValue, &lookup);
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
