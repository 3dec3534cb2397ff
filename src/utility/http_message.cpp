#include "utility/http_message.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/ascii.h"
#include "utility/decimal.h"
#include "utility/split.h"

namespace davoravevor {
namespace {

constexpr std::string_view kContentLength = "Content-Length:";
constexpr std::string_view kConnectionClose = "Connection: close";

std::string_view FirstLine(std::string_view text) {
  return text.substr(0, text.find(kHttpLineEnd));
}

// Whether the status begins with these whole words. The status line starts at the protocol, so that blank lines ahead
// of it are passed over; without a protocol it is the first line.
bool HasStatus(std::string_view response, std::string_view words) {
  const auto protocol = FindHttpMarker(response, kHttpProtocol);
  std::string_view status = FirstLine(response.substr(protocol.value_or(0)));
  if (protocol) status.remove_prefix(std::min(status.find_first_of(" \t"), status.size()));
  while (!status.empty() && IsSpaceAscii(status.front())) status.remove_prefix(1);
  return EqualsIgnoringCase(status.substr(0, words.size()), words) &&
         (status.size() == words.size() || !IsDigitAscii(status[words.size()]));
}

}  // namespace

std::optional<size_t> FindHttpMarker(std::string_view message, std::string_view marker) {
  for (size_t at = 0; at < message.size() && message[at]; ++at) {
    if (EqualsIgnoringCase(message.substr(at, marker.size()), marker)) return at;
  }
  return std::nullopt;
}

std::optional<std::string_view> FindHttpHeader(std::string_view message, std::string_view name) {
  const auto at = FindHttpMarker(message, name);
  if (!at) return std::nullopt;
  const std::string_view rest = message.substr(*at + name.size());
  const auto end = FindHttpMarker(rest, kHttpLineEnd);
  if (!end) return std::nullopt;
  return rest.substr(0, *end);
}

std::optional<std::string> GetHttpHeaderValue(std::string_view message, std::string_view name) {
  const auto value = FindHttpHeader(message, name);
  if (!value) return std::nullopt;
  return std::string(TrimSpaces(*value));
}

std::string_view TrimSpaces(std::string_view text) {
  while (text.starts_with(' ')) text.remove_prefix(1);
  while (text.ends_with(' ')) text.remove_suffix(1);
  return text;
}

bool IsDigitsText(std::string_view text) {
  return IsAllDigitsA(text);
}

bool HasHttpHeaderEnd(std::string_view message) {
  return GetHttpHeaderLength(message).has_value();
}

std::optional<size_t> GetHttpHeaderLength(std::string_view message) {
  const auto at = FindHttpMarker(message, kHttpBlankLine);
  if (!at) return std::nullopt;
  return *at + kHttpBlankLine.size();
}

bool HasContentLength(std::string_view message) {
  return FindHttpMarker(message, kContentLength).has_value();
}

int32_t GetContentLength(std::string_view message) {
  const std::string_view value = TrimSpaces(FindHttpHeader(message, kContentLength).value_or(""));
  return IsDigitsText(value) ? ReadDecimal<int32_t>(value) : 0;
}

bool HttpCheckContentLength(std::string_view method, std::string_view head, size_t body_length) {
  const size_t at = head.find(kContentLength);
  if (at == head.npos) return true;
  const std::string_view value = TrimSpaces(FirstLine(head.substr(at + kContentLength.size())));
  return IsDigitsText(value) && (method == "POST" || std::cmp_equal(body_length, ReadDecimal<int64_t>(value)));
}

std::optional<std::string_view> FindHttpContent(std::string_view message) {
  const auto protocol = FindHttpMarker(message, kHttpProtocol);
  const int32_t length = GetContentLength(message);
  if (!protocol || length == 0) return std::nullopt;
  const auto head = GetHttpHeaderLength(message.substr(*protocol));
  if (!head) return std::nullopt;
  return message.substr(*protocol + *head, length);
}

HttpBodyFraming GetHttpBodyFraming(std::string_view head) {
  if (FindHttpMarker(head, "Transfer-Encoding: chunked")) return {HttpBodyFraming::kChunked, std::nullopt};
  if (const auto at = FindHttpMarker(head, kContentLength)) {
    return {HttpBodyFraming::kContentLength, ScanDecimal<int32_t>(head.substr(*at + kContentLength.size()))};
  }
  if (FindHttpMarker(head, kConnectionClose)) return {HttpBodyFraming::kUntilClose, std::nullopt};
  return {};
}

bool IsChunkedBodyEnd(Bytes received) {
  constexpr std::string_view kLastChunk = "0\r\n\r\n";
  return received.size() >= kLastChunk.size() && std::ranges::equal(received.last(kLastChunk.size()), kLastChunk);
}

HttpMessageSizes GetHttpMessageSizes(std::string_view message) {
  const auto head = GetHttpHeaderLength(message);
  if (!head) return {};
  if (!HasContentLength(message)) return {.complete = true};
  const size_t body = GetContentLength(message);
  const bool complete = body <= message.size() - *head;
  return {complete, *head, body, complete ? *head + body : 0};
}

bool IsHttpMessageComplete(std::string_view message) {
  return GetHttpMessageSizes(message).complete;
}

std::optional<HttpRange> ParseRangeHeader(std::string_view message) {
  std::vector<std::string> sides, numbers;
  SplitStringA(FindHttpHeader(message, "Range:").value_or(""), '=', &sides);
  if (sides.size() < 2) return std::nullopt;
  SplitStringA(sides[1], '-', &numbers);
  numbers.resize(2);
  return HttpRange{static_cast<uint64_t>(ReadDecimal<int64_t>(numbers[0])),
                   static_cast<uint64_t>(ReadDecimal<int64_t>(numbers[1]))};
}

std::optional<HttpHost> ParseHostHeader(std::string_view message) {
  const auto value = GetHttpHeaderValue(message, "Host:");
  if (!value) return std::nullopt;
  std::vector<std::string> pieces;
  SplitStringA(*value, ':', &pieces);
  if (pieces.size() != 2) return HttpHost{*value, 80};
  return HttpHost{std::string(TrimSpaces(pieces[0])), static_cast<uint32_t>(ReadDecimal<int32_t>(pieces[1]))};
}

std::optional<HttpResponseHead> ParseHttpResponseHead(std::string_view message) {
  const auto length = GetHttpHeaderLength(message);
  if (!length) return std::nullopt;
  return HttpResponseHead{*length, FindHttpMarker(message, kConnectionClose).has_value(),
                          HasStatus(message.substr(0, *length), "200")};
}

std::optional<HttpResponse> ParseHttpResponse(std::string_view message) {
  if (!FindHttpMarker(message, kHttpProtocol)) return std::nullopt;
  return HttpResponse{HasStatus(message, "200 OK") ? 200u : 400u, std::string(FindHttpContent(message).value_or(""))};
}

}  // namespace davoravevor
