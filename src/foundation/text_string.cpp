#include "foundation/text_string.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "foundation/ascii.h"
#include "foundation/text_convert.h"
#include "platform/format.h"

namespace davoravevor {
namespace {

constexpr size_t kNowhere = std::string::npos;

int ToIndex(size_t position) {
  return position == kNowhere ? -1 : static_cast<int>(position);
}

template <typename Number>
CTextString Formatted(Number value, const char* format, const char* fallback) {
  CTextString text;
  text.Format(format ? format : fallback, value);
  return text;
}

}  // namespace

CTextString& CTextString::operator=(CTextString&& other) noexcept {
  text_ = std::exchange(other.text_, {});
  return *this;
}

CTextString CTextString::FromInt(int32_t value, const char* format) {
  return Formatted(value, format, "%d");
}

CTextString CTextString::FromUInt(uint32_t value, const char* format) {
  return Formatted(value, format, "%u");
}

CTextString CTextString::FromInt64(int64_t value, const char* format) {
  return Formatted(value, format, "%I64d");
}

CTextString CTextString::FromUInt64(uint64_t value, const char* format) {
  return Formatted(value, format, "%I64u");
}

CTextString CTextString::FromDouble(double value, const char* format) {
  CTextString text = Formatted(value, format, "%lf");
  const size_t last_other = text.text_.find_last_not_of("0123456789");
  if (last_other == kNowhere || text.text_[last_other] != '.') return text;  // an exponent needs its zeros
  text.TrimRightChar('0');
  if (text.text_.ends_with('.')) text += '0';
  return text;
}

size_t CTextString::Checked(int index, size_t end) {
  if (index < 0 || static_cast<size_t>(index) >= end) throw std::out_of_range("invalid string position");
  return index;
}

char* CTextString::GetBuffer(int length) {
  if (std::ssize(text_) < length) text_.resize(length);
  return text_.data();
}

int CTextString::FindCharFrom(char c, int start) const {
  return start < 0 ? -1 : ToIndex(text_.find(c, start));
}

int CTextString::FindStrFrom(const char* text, int start) const {
  return !text || start < 0 ? -1 : ToIndex(text_.find(text, start));
}

int CTextString::FindOneOf(const char* set) const {
  return set ? ToIndex(text_.find_first_of(set)) : -1;
}

int CTextString::ReverseFind(char c) const {
  return ToIndex(text_.rfind(c));
}

uint32_t CTextString::Insert(int index, char c) {
  text_.insert(Checked(index, text_.size() + 1), 1, c);
  return GetLength();
}

uint32_t CTextString::Insert(int index, const char* text) {
  if (text) text_.insert(Checked(index, text_.size() + 1), text);
  return GetLength();
}

uint32_t CTextString::Delete(int index, int count) {
  if (index < std::ssize(text_)) text_.erase(Checked(index, text_.size()), count < 0 ? kNowhere : count);
  return GetLength();
}

int CTextString::RemoveChar(char c) {
  return static_cast<int>(std::erase(text_, c));
}

void CTextString::ReplaceChar(char from, char to) {
  std::ranges::replace(text_, from, to);
}

void CTextString::Replace(const char* from, const char* to) {
  if (!from || !to || *from == '\0') return;
  const std::string_view sought(from);
  std::string result;  // not in place: the arguments may point into the text
  size_t done = 0;
  for (size_t found; (found = text_.find(sought, done)) != kNowhere; done = found + sought.size()) {
    result.append(text_, done, found - done).append(to);
  }
  if (done != 0) text_ = std::move(result.append(text_, done));
}

void CTextString::MakeUpper() {
  std::ranges::transform(text_, text_.begin(), ToUpperAscii<char>);
}

void CTextString::MakeLower() {
  std::ranges::transform(text_, text_.begin(), ToLowerAscii<char>);
}

void CTextString::MakeReverse() {
  std::ranges::reverse(text_);
}

void CTextString::TrimLeftChar(char c) {
  if (const size_t first = text_.find_first_not_of(c); first != kNowhere) text_.erase(0, first);
}

void CTextString::TrimRightChar(char c) {
  if (const size_t last = text_.find_last_not_of(c); last != kNowhere) text_.erase(last + 1);
}

void CTextString::TrimLeftStr(const char* prefix) {
  const std::string_view piece(prefix ? prefix : "");
  std::string_view rest = text_;
  while (!piece.empty() && rest.starts_with(piece)) rest.remove_prefix(piece.size());
  text_.erase(0, text_.size() - rest.size());
}

void CTextString::TrimRightStr(const char* suffix) {
  const std::string piece(suffix ? suffix : "");
  while (!piece.empty() && text_.ends_with(piece)) text_.resize(text_.size() - piece.size());
}

int CTextString::Format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const bool formatted = FormatV(&text_, format, arguments);
  va_end(arguments);
  return formatted ? static_cast<int>(text_.size()) : -1;
}

void CTextString::AppendSeparator(const char* separator) {
  if (!IsEmpty()) *this += separator;
}

void CTextString::AppendWithSeparator(const char* item, const char* separator) {
  const CTextString copy(item);  // the item may point into the text
  if (copy.IsEmpty()) return;
  AppendSeparator(separator);
  *this += copy;
}

CTextString CTextString::Right(int count) const {
  return text_.substr(text_.size() - std::clamp<ptrdiff_t>(count, 0, std::ssize(text_)));
}

CTextString CTextString::MidCount(int start, int count) const {
  return text_.substr(std::clamp<ptrdiff_t>(start, 0, std::ssize(text_)), std::max(count, 0));
}

CTextString& CTextString::operator+=(const CTextString& other) {
  text_ += other.text_;
  return *this;
}

int CTextString::Compare(const char* other) const {
  return other ? text_.compare(other) : static_cast<signed char>(*text_.c_str());
}

int CTextString::CompareNoCase(const CTextString& other) const {
  if (text_.size() != other.text_.size()) return -1;
  const auto lower = [](char c) { return ToLowerAscii(static_cast<uint8_t>(c)); };
  const auto [mine, theirs] = std::ranges::mismatch(text_, other.text_, {}, lower, lower);
  return mine == text_.end() ? 0 : lower(*mine) - lower(*theirs);
}

int CTextString::CompareNoCase(const char* other) const {
  return other ? CompareNoCase(CTextString(other)) : Compare(other);
}

uint32_t CTextString::LoadFromFile(std::FILE* file, uint32_t offset, uint32_t max_length) {
  const auto close = [](std::FILE* open) { std::fclose(open); };
  const std::unique_ptr<std::FILE, decltype(close)> owner(file);
  FreeBuffer();
  if (!file || std::fseek(file, 0, SEEK_END) != 0) return 0;
  const int64_t available = std::ftell(file) - int64_t{offset};
  if (available <= 0 || std::fseek(file, offset, SEEK_SET) != 0) return 0;
  if (std::ungetc(std::fgetc(file), file) == EOF) return 0;  // a folder opens too, and claims a huge size

  text_.resize(std::min<int64_t>(available, max_length ? max_length : UINT32_MAX));
  text_.resize(std::fread(text_.data(), 1, text_.size(), file));
  return GetLength();
}

uint32_t CTextString::LoadFromFileA(const char* path, uint32_t offset, uint32_t max_length) {
  return LoadFromFile(path ? std::fopen(path, "rbe") : nullptr, offset, max_length);
}

uint32_t CTextString::LoadFromFileW(const wchar_t* path, uint32_t offset, uint32_t max_length) {
  return LoadFromFileA(UnicodeToAnsiString(path).c_str(), offset, max_length);
}

}  // namespace davoravevor
