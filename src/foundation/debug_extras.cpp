#include "foundation/debug_extras.h"

#include <algorithm>
#include <cstdio>

#include "foundation/date_text.h"
#include "foundation/debug_print.h"
#include "foundation/local_time.h"
#include "foundation/text_convert.h"
#include "platform/debugger.h"
#include "platform/format.h"

namespace davoravevor {
namespace {

constexpr size_t kMaxLongLine = 65534;
constexpr size_t kMaxLongWideLine = 32766;
constexpr size_t kMaxConsoleLine = 512;
constexpr size_t kHexDumpSize = 2048;

template <typename Char>
std::basic_string<Char> Formatted(size_t max_length, const Char* format, va_list arguments) {
  std::basic_string<Char> text;
  FormatV(&text, format, arguments);
  return text.substr(0, max_length);
}

template <typename Char>
void PrintLong(size_t max_length, const Char* format, va_list arguments) {
  const auto text = Formatted(max_length, format, arguments);
  if (!text.empty()) WriteToDebugger(ToAnsi(text) + '\n');
}

template <typename Char>
void FormatHex(std::span<Char> out, Bytes data) {
  if (out.empty()) return;
  const size_t room = std::max<size_t>(out.size() / 3, 1) - 1;
  auto next = out.begin();
  for (const uint8_t byte : data.first(std::min(data.size(), room))) {
    for (const int nibble : {byte >> 4, byte & 15}) *next++ = "0123456789ABCDEF"[nibble];
    *next++ = ' ';
  }
  *next = 0;
}

std::string HexDump(Bytes data) {
  char text[kHexDumpSize];
  FormatHexDumpA(text, data);
  return text;
}

std::string TimePrefix() {
  const SYSTEMTIME now = GetLocalTime();
  return ('[' + FormatDateTimeText(now) + CTextString::FromInt(now.wMilliseconds, ".%03d] ")).GetStdString();
}

// Always as bytes: one wide write would turn the host's standard output into a stream that refuses narrow ones.
template <typename Char>
int WriteToConsole(const std::basic_string<Char>& text) {
  const auto line = FromAnsi<Char>(TimePrefix()) + text + FromAnsi<Char>("\r\n");
  const std::string bytes = ToAnsi(line);
  return std::fwrite(bytes.data(), bytes.size(), 1, stdout) == 1 ? static_cast<int>(line.size()) : -1;
}

}  // namespace

void DebugPrintW(const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  WriteToDebugger(ToAnsi(Formatted(kMaxDebugLine, format, arguments)) + '\n');
  va_end(arguments);
}

void DebugPrintLongA(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  PrintLong(kMaxLongLine, format, arguments);
  va_end(arguments);
}

void DebugPrintLongW(const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  PrintLong(kMaxLongWideLine, format, arguments);
  va_end(arguments);
}

void FormatHexDumpA(std::span<char> out, Bytes data) {
  FormatHex(out, data);
}

void FormatHexDumpW(std::span<wchar_t> out, Bytes data) {
  FormatHex(out, data);
}

void DebugHexDump(Bytes data) {
  WriteToDebugger(TimePrefix() + HexDump(data) + '\n');
}

int ConsoleHexDump(Bytes data) {
  return WriteToConsole(HexDump(data));
}

int ConsolePrintA(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int count = WriteToConsole(Formatted(kMaxConsoleLine, format, arguments));
  va_end(arguments);
  return count;
}

int ConsolePrintW(const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int count = WriteToConsole(Formatted(kMaxConsoleLine, format, arguments));
  va_end(arguments);
  return count;
}

}  // namespace davoravevor
