#include "foundation/sanitize.h"

#include <algorithm>
#include <string_view>

namespace davoravevor {
namespace {

bool IsSeparator(wchar_t c) {
  return c == '/' || c == '\\';
}

template <typename Char>
bool ReplaceInvalid(Char* c) {
  constexpr std::wstring_view kInvalid = L"\"*:<>?|";
  constexpr std::string_view kLookAlikes = "'+;()!-";
  const size_t index = kInvalid.find(*c);
  if (index != kInvalid.npos) *c = kLookAlikes[index];
  return index != kInvalid.npos;
}

template <typename Char>
bool ReplaceFrom(std::basic_string<Char>* text, size_t start) {
  bool replaced = false;
  for (size_t i = start; i < text->size(); ++i) replaced |= ReplaceInvalid(&(*text)[i]);
  return replaced;
}

template <typename Char>
bool SanitizePath(std::basic_string<Char>* path) {
  constexpr size_t kDriveLength = 2;
  const size_t length = path->size();
  const auto in_run = [](Char a, Char b) { return IsSeparator(a) && IsSeparator(b); };
  path->erase(std::unique(path->begin(), path->end(), in_run), path->end());
  return !ReplaceFrom(path, kDriveLength) && path->size() == length;
}

template <typename Char>
bool SanitizeFileName(std::basic_string<Char>* name) {
  const size_t removed = std::erase_if(*name, IsSeparator);
  return !ReplaceFrom(name, 0) && removed == 0;
}

}  // namespace

bool ReplaceInvalidNameCharA(char* c) {
  return ReplaceInvalid(c);
}

bool ReplaceInvalidNameCharW(wchar_t* c) {
  return ReplaceInvalid(c);
}

bool SanitizePathA(std::string* path) {
  return SanitizePath(path);
}

bool SanitizePathW(std::wstring* path) {
  return SanitizePath(path);
}

bool SanitizeFileNameA(std::string* name) {
  return SanitizeFileName(name);
}

bool SanitizeFileNameW(std::wstring* name) {
  return SanitizeFileName(name);
}

}  // namespace davoravevor
