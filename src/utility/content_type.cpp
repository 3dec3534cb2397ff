/*
 * Picks a MIME type from a table of extensions, and reads the head of the file only when the table
 * has no match. What neither step recognises is given out as plain octets.
 */
#include "utility/content_type.h"

#include <utility>

#include "foundation/ascii.h"
#include "utility/files.h"

namespace davoravevor {
namespace {

constexpr char kMp4[] = "video/mp4";
constexpr char kOctets[] = "application/octet-stream";

constexpr std::pair<std::string_view, const char*> kTypes[] = {
    {"jpg", "image/jpeg"},
    {"picfile", "image/jpeg"},
    {"m3u8", "application/vnd.apple.mpegurl"},
    {"ts", "video/MP2T"},
    {"mp4", kMp4},
    {"h264", kOctets},
    {"264", kOctets},
};

bool IsMp4File(const char* path) {
  // The zeros stay behind the bytes of a shorter file and match neither brand. So the count that
  // the read gives needs no check, and only a failed read matters.
  char head[32] = {};
  if (!path || !ReadFileHeadA(path, MutableBytesOf(head))) return false;
  const std::string_view mark(head + 4, 8);  // the first box's type and the brand
  return EqualsIgnoringCase(mark, "ftypisom") || EqualsIgnoringCase(mark, "ftypmp42");
}

}  // namespace

std::string GetContentTypeByExtension(std::string_view extension, const char* path) {
  for (const auto& [known, type] : kTypes) {
    if (EqualsIgnoringCase(extension, known)) return type;
  }
  return IsMp4File(path) ? kMp4 : kOctets;
}

std::string GetContentTypeForFile(const char* path) {
  return GetContentTypeByExtension(GetFileExtensionA(path ? path : "").value_or(""), path);
}

}  // namespace davoravevor
