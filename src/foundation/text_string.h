#pragma once

#include <compare>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

namespace davoravevor {

// Bytes of any encoding, with int positions. A null pointer counts as the empty text, and letter case is that of ASCII.
// GetAt, SetAt, Insert and Delete throw std::out_of_range for a position outside the text.
class CTextString {
 public:
  CTextString() = default;
  CTextString(std::string text) : text_(std::move(text)) {}
  CTextString(const char* text) : text_(text ? text : "") {}
  explicit CTextString(char c) : text_(1, c) {}
  CTextString(int count, char c) : text_(count, c) {}
  CTextString& operator=(char c) { return *this = CTextString(c); }

  CTextString(const CTextString&) = default;
  CTextString& operator=(const CTextString&) = default;
  // These three leave their source empty.
  CTextString(CTextString&& other) noexcept : text_(std::exchange(other.text_, {})) {}
  CTextString& operator=(CTextString&& other) noexcept;
  static CTextString FromStdString(std::string& source) { return std::exchange(source, {}); }

  static CTextString FromInt(int32_t value, const char* format = nullptr);
  static CTextString FromUInt(uint32_t value, const char* format = nullptr);
  static CTextString FromInt64(int64_t value, const char* format = nullptr);
  static CTextString FromUInt64(uint64_t value, const char* format = nullptr);
  // Zeros at the end of the fraction go, but one digit stays: "1.5", "2.0".
  static CTextString FromDouble(double value, const char* format = nullptr);

  uint32_t GetLength() const { return static_cast<uint32_t>(text_.size()); }
  bool IsEmpty() const { return text_.empty(); }
  char GetAt(int index) const { return text_[Checked(index, text_.size())]; }
  char operator[](int index) const { return GetAt(index); }
  void SetAt(int index, char c) { text_[Checked(index, text_.size())] = c; }
  void Empty() { text_.clear(); }
  void FreeBuffer() { std::string().swap(text_); }
  // The writable characters, after zeros have been added to make them at least `length`.
  char* GetBuffer(int length);
  std::string& GetStdString() { return text_; }
  const std::string& GetStdString() const { return text_; }

  // -1 when nothing is found, and for a null pointer or a negative start.
  int FindChar(char c) const { return FindCharFrom(c, 0); }
  int FindCharFrom(char c, int start) const;
  int FindStr(const char* text) const { return FindStrFrom(text, 0); }
  int FindStrFrom(const char* text, int start) const;
  int FindOneOf(const char* set) const;
  int ReverseFind(char c) const;

  // These give the new length. Delete does nothing behind the text, and a negative count reaches to its end.
  uint32_t Insert(int index, char c);
  uint32_t Insert(int index, const char* text);
  uint32_t Delete(int index, int count);

  // Gives the count removed.
  int RemoveChar(char c);
  void ReplaceChar(char from, char to);
  // What is put in isn't searched again. A null pointer or an empty `from` changes nothing.
  void Replace(const char* from, const char* to);
  void MakeUpper();
  void MakeLower();
  void MakeReverse();

  // A text that consists of nothing but the character stays as it is.
  void TrimLeftChar(char c);
  void TrimRightChar(char c);
  void TrimLeft() { TrimLeftChar(' '); }
  void TrimRight() { TrimRightChar(' '); }
  void TrimRightNul() { TrimRightChar('\0'); }
  // These remove every repetition.
  void TrimLeftStr(const char* prefix);
  void TrimRightStr(const char* suffix);

  // As printf does, with "%I64d" understood. Gives the length, or -1 and no change for a null or bad format.
  int Format(const char* format, ...);

  // A separator is added only behind something, and an empty item adds nothing.
  void AppendSeparator(const char* separator);
  void AppendWithSeparator(const char* item, const char* separator);

  // A negative start or count counts as 0.
  CTextString Left(int count) const { return MidCount(0, count); }
  CTextString Right(int count) const;
  CTextString Mid(int start) const { return MidCount(start, INT32_MAX); }
  CTextString MidCount(int start, int count) const;

  CTextString& operator+=(const CTextString& other);
  CTextString& operator+=(char c) { return *this += CTextString(c); }
  friend CTextString operator+(const CTextString& a, const CTextString& b) { return a.text_ + b.text_; }
  friend CTextString operator+(const CTextString& a, char b) { return a.text_ + b; }
  friend CTextString operator+(char a, const CTextString& b) { return a + b.text_; }

  // Negative, 0 or positive, by unsigned bytes. Against a null pointer, the first character as a signed value.
  int Compare(const CTextString& other) const { return text_.compare(other.text_); }
  int Compare(const char* other) const;
  // Only a test for equality: -1 whenever the lengths differ.
  int CompareNoCase(const CTextString& other) const;
  int CompareNoCase(const char* other) const;

  bool operator==(const CTextString& other) const { return Compare(other) == 0; }
  bool operator==(const char* other) const { return Compare(other) == 0; }
  std::strong_ordering operator<=>(const CTextString& other) const { return Compare(other) <=> 0; }
  std::strong_ordering operator<=>(const char* other) const { return Compare(other) <=> 0; }

  // The text becomes what can be read from `offset` on, up to `max_length` bytes unless that is 0. These give its
  // length, and close the file.
  uint32_t LoadFromFile(std::FILE* file, uint32_t offset, uint32_t max_length);
  uint32_t LoadFromFileA(const char* path, uint32_t offset, uint32_t max_length);
  uint32_t LoadFromFileW(const wchar_t* path, uint32_t offset, uint32_t max_length);
  uint32_t LoadFromFile(std::FILE* file, uint32_t max_length) { return LoadFromFile(file, 0, max_length); }
  uint32_t LoadFromFileA(const char* path, uint32_t max_length) { return LoadFromFileA(path, 0, max_length); }
  uint32_t LoadFromFileW(const wchar_t* path, uint32_t max_length) { return LoadFromFileW(path, 0, max_length); }

 private:
  static size_t Checked(int index, size_t end);

  std::string text_;
};

}  // namespace davoravevor
