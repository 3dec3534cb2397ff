#pragma once

// Measures HTTP/1.1 messages held in memory, and reads their headers and responses.
//
// A message is all the bytes held, and nothing beyond them is read, whatever lengths it claims. Nothing is validated
// either: each function looks only for its own markers. It takes their first occurrence before any NUL, in any case and
// anywhere, so "Range:" is also found in "Content-Range:" or in a body.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace davoravevor {

inline constexpr std::string_view kHttpProtocol = "HTTP/";
inline constexpr std::string_view kHttpLineEnd = "\r\n";
inline constexpr std::string_view kHttpBlankLine = "\r\n\r\n";

// Where a marker stands, by the rules above.
std::optional<size_t> FindHttpMarker(std::string_view message, std::string_view marker);

// What follows `name` up to the end of its line; nothing when that line has no end. The colon is part of the name.
std::optional<std::string_view> FindHttpHeader(std::string_view message, std::string_view name);
// The same without spaces at its ends.
std::optional<std::string> GetHttpHeaderValue(std::string_view message, std::string_view name);

// Tabs stay.
std::string_view TrimSpaces(std::string_view text);
// True for an empty text too.
bool IsDigitsText(std::string_view text);

// The head includes the blank line that ends it.
bool HasHttpHeaderEnd(std::string_view message);
std::optional<size_t> GetHttpHeaderLength(std::string_view message);

bool HasContentLength(std::string_view message);
// 0 when it is absent or not all digits; at most INT32_MAX.
int32_t GetContentLength(std::string_view message);

// Whether a body agrees with the head's "Content-Length:", which counts only in that spelling. Any length will do
// without the header, and for a POST.
bool HttpCheckContentLength(std::string_view method, std::string_view head, size_t body_length);

// As much of the announced content as is held; nothing without a protocol, a whole head, or a length above 0.
std::optional<std::string_view> FindHttpContent(std::string_view message);

struct HttpBodyFraming {
  enum Kind { kUnknown = 0, kUntilClose = 1, kChunked = 2, kContentLength = 3 };

  Kind kind = kUnknown;
  std::optional<int32_t> content_length;  // with kContentLength, when a number follows; as written, even if negative
};

HttpBodyFraming GetHttpBodyFraming(std::string_view head);

// Whether the bytes end with the last, empty chunk and no trailer.
bool IsChunkedBodyEnd(Bytes received);

// A message without a Content-Length is complete with its head, and has no sizes.
struct HttpMessageSizes {
  bool complete = false;
  size_t head = 0;
  size_t body = 0;   // as announced
  size_t total = 0;  // only once it is complete
};

HttpMessageSizes GetHttpMessageSizes(std::string_view message);
bool IsHttpMessageComplete(std::string_view message);

// The first range as written, with 0 for a number that is left out.
struct HttpRange {
  uint64_t first;
  uint64_t last;
};

std::optional<HttpRange> ParseRangeHeader(std::string_view message);

// A value that hasn't exactly one colon is all host, on port 80.
struct HttpHost {
  std::string host;
  uint32_t port;
};

std::optional<HttpHost> ParseHostHeader(std::string_view message);

struct HttpResponseHead {
  size_t length;
  bool connection_close;
  bool ok;  // the status code is 200
};

// Nothing until the head is whole.
std::optional<HttpResponseHead> ParseHttpResponseHead(std::string_view message);

struct HttpResponse {
  uint32_t status;  // 200 for "200 OK", 400 for all else
  std::string body;
};

// Nothing without a protocol.
std::optional<HttpResponse> ParseHttpResponse(std::string_view message);

}  // namespace davoravevor
