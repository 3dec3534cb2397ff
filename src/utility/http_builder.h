#pragma once

// Writes HTTP/1.1 messages into the caller's buffer, cut to fit before a terminator. The Format forms give the length
// written. A null text counts as empty, and no line break in a text can start a header line.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace davoravevor {

// "Date: Sat, Dec 19 2026 13:21:57 GMT" and its line end. Peers expect the month before the day.
std::string GetHttpDateHeader(std::chrono::system_clock::time_point time = std::chrono::system_clock::now());

// Without content, these write no header that would describe it. The status codes are 200, 405, and 400 for any other.
void BuildHtmlResponse(std::span<char> out, const char* status, const char* body);
void BuildHtmlResponseHeader(std::span<char> out, const char* status, int32_t content_length);
void BuildJpegResponseHeader(std::span<char> out, const char* status, int32_t content_length);
// Takes at most 2447 bytes of the body.
size_t FormatHtmlResponse(std::span<char> out, uint32_t status_code, const char* ansi_body);
size_t FormatHtmlResponseHeader(std::span<char> out, uint32_t status_code, int32_t content_length);
size_t FormatJpegResponseHeader(std::span<char> out, int32_t content_length);

// Only a null encoding leaves its header out. An empty type is HTML.
void BuildContentResponse(std::span<char> out, const char* status, int32_t content_length, const char* content_encoding,
                          const char* content_type);
size_t FormatContentResponse(std::span<char> out, uint32_t status_code, int32_t content_length,
                             const char* content_encoding, const char* content_type);

struct ContentRange {
  int64_t first;
  int64_t last;
  int64_t total;
};

// With a range the status is 206, and the file name isn't sent. The numbers go out unchecked.
void BuildDownloadResponseHeader(std::span<char> out, int64_t content_length, std::optional<ContentRange> range,
                                 const char* file_name);
size_t FormatDownloadResponseHeader(std::span<char> out, int64_t content_length, std::optional<ContentRange> range,
                                    const char* file_name);

// The same with the content type of the file at `path`. Without a name it isn't offered as an attachment.
void BuildFileResponseHeader(std::span<char> out, int64_t content_length, std::optional<ContentRange> range,
                             const char* file_name, const char* path);
size_t FormatFileResponseHeader(std::span<char> out, int64_t content_length, std::optional<ContentRange> range,
                                const char* file_name, const char* path);

// Asks for "/first/second?query": a POST when there is a body, else a GET.
size_t FormatPlatformRequest(std::span<char> out, int32_t first, int32_t second, const char* query, const char* body);

}  // namespace davoravevor
