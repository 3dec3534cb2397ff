#pragma once

// Takes requests apart, by the rules of http_message.h. What a request lacks is left empty.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace davoravevor {

// These look only at the first letters, in upper case.
bool IsHttpGet(std::string_view message);
bool IsHttpPost(std::string_view message);
bool IsHttpHead(std::string_view message);
bool IsHttpRequestMethod(std::string_view message);

// The content is a text, a blank line and binary data. Without a blank line, all of it is both the body and the data.
struct HttpRequestPieces {
  std::string target;
  std::string cookie;  // with the space after the colon
  std::string body;
  Bytes data;  // points into the message
};

// Nothing without a protocol.
std::optional<HttpRequestPieces> SplitHttpRequest(std::string_view message);

struct UrlPathNumbers {
  static constexpr uint32_t kNone = 0xFFFFFFFF;

  uint32_t first = kNone;
  uint32_t second = kNone;
};

// Reads "/12/34" and ignores what follows another '/'. An empty path is valid, and has no numbers.
std::optional<UrlPathNumbers> ParseUrlPathNumbers(std::string_view path);

// The name of a JSONP callback rides in the path: "/7/9/callback=name?query".
struct RequestTarget {
  UrlPathNumbers numbers;
  std::string callback;
  std::string query;
};

RequestTarget SplitRequestTarget(std::string_view target);

enum class HttpMethod { kGet = 1, kOther = 2, kHead = 3 };

struct HttpRequest : HttpRequestPieces, RequestTarget {
  HttpMethod method;
};

// All of the above in one call. A GET has no body.
std::optional<HttpRequest> ParseHttpRequest(std::string_view message);

}  // namespace davoravevor
