#include "utility/http_request.h"

#include <utility>

#include "utility/decimal.h"
#include "utility/http_message.h"
#include "utility/split.h"

namespace davoravevor {

bool IsHttpGet(std::string_view message) {
  return message.starts_with("GET");
}

bool IsHttpPost(std::string_view message) {
  return message.starts_with("POST");
}

bool IsHttpHead(std::string_view message) {
  return message.starts_with("HEAD");
}

bool IsHttpRequestMethod(std::string_view message) {
  return IsHttpGet(message) || IsHttpPost(message) || IsHttpHead(message);
}

std::optional<HttpRequestPieces> SplitHttpRequest(std::string_view message) {
  const auto protocol = FindHttpMarker(message, kHttpProtocol);
  if (!protocol) return std::nullopt;

  HttpRequestPieces pieces;
  const size_t target = IsHttpPost(message) || IsHttpHead(message) ? 5 : 4;  // past the method and its space
  if (*protocol > target) pieces.target = message.substr(target, *protocol - 1 - target);
  pieces.cookie = FindHttpHeader(message.substr(*protocol), "Cookie:").value_or("");

  if (const auto content = FindHttpContent(message)) {
    const auto blank = FindHttpMarker(*content, kHttpBlankLine);
    const std::string_view data = content->substr(blank ? *blank + kHttpBlankLine.size() : 0);
    pieces.body = content->substr(0, blank.value_or(content->size()));
    pieces.data = ToBytes(data.data(), data.size());
  }
  return pieces;
}

std::optional<UrlPathNumbers> ParseUrlPathNumbers(std::string_view path) {
  if (path.empty()) return UrlPathNumbers{};
  const auto is_number = [](std::string_view text) { return !text.empty() && IsDigitsText(text); };
  const auto pieces = PiecesOf(path, '/');
  if (pieces.size() < 3 || !is_number(pieces[1]) || !is_number(pieces[2])) return std::nullopt;
  return UrlPathNumbers{static_cast<uint32_t>(ReadDecimal<int32_t>(pieces[1])),
                        static_cast<uint32_t>(ReadDecimal<int32_t>(pieces[2]))};
}

RequestTarget SplitRequestTarget(std::string_view target) {
  constexpr std::string_view kCallback = "callback=";

  RequestTarget result;
  const std::string_view path = target.substr(0, target.find('?'));
  if (path.size() < target.size()) result.query = target.substr(path.size() + 1);
  if (const size_t at = path.find(kCallback); at != path.npos) result.callback = path.substr(at + kCallback.size());
  result.numbers = ParseUrlPathNumbers(path).value_or(UrlPathNumbers{});
  return result;
}

std::optional<HttpRequest> ParseHttpRequest(std::string_view message) {
  auto pieces = SplitHttpRequest(message);
  if (!pieces) return std::nullopt;
  RequestTarget target = SplitRequestTarget(pieces->target);
  HttpRequest request{std::move(*pieces), std::move(target), HttpMethod::kOther};
  if (IsHttpGet(message)) {
    request.method = HttpMethod::kGet;
    request.body.clear();
  } else if (IsHttpHead(message)) {
    request.method = HttpMethod::kHead;
  }
  return request;
}

}  // namespace davoravevor
