#pragma once

#include <span>

#include "platform/bytes.h"

// More ways to write a line while debugging. Wide formats are those of wprintf, where a wide text is "%ls", and
// their lines come out as UTF-8.
namespace davoravevor {

void DebugPrintW(const wchar_t* format, ...);

// Up to 65534 and 32766 characters. An empty text writes no line.
void DebugPrintLongA(const char* format, ...);
void DebugPrintLongW(const wchar_t* format, ...);

// "01 AB ", terminated, for as many bytes as leave three characters of `out` free.
void FormatHexDumpA(std::span<char> out, Bytes data);
void FormatHexDumpW(std::span<wchar_t> out, Bytes data);

inline void FormatHexDump(std::span<char> out, Bytes data) {
  FormatHexDumpA(out, data);
}

// The local time and up to 681 bytes.
void DebugHexDump(Bytes data);

// The local time, up to 681 bytes or 512 characters, and "\r\n", to standard output. These give the count of
// characters written, or -1.
int ConsoleHexDump(Bytes data);
int ConsolePrintA(const char* format, ...);
int ConsolePrintW(const wchar_t* format, ...);
inline constexpr auto& ConsolePrint = ConsolePrintA;

}  // namespace davoravevor
