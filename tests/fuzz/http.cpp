// The HTTP parsers, and the builders with texts from outside. The input is one message.

#include "fuzz/fuzz.h"
#include "utility/http_builder.h"
#include "utility/http_message.h"
#include "utility/http_request.h"
#include "utility/url.h"

namespace davoravevor::test {
namespace {

void CheckSizes(std::string_view message) {
  const auto head = GetHttpHeaderLength(message);
  // The length includes the blank line: a head whose blank line starts at offset 36 is 40 bytes
  // long.
  FUZZ_CHECK(!head || message.find("\r\n\r\n") + 4 == *head);
  FUZZ_CHECK(GetContentLength(message) >= 0);

  const HttpMessageSizes sizes = GetHttpMessageSizes(message);
  // Without the blank line that ends a head, no message may count as complete.
  FUZZ_CHECK(head || !sizes.complete);
  FUZZ_CHECK(sizes.total <= message.size());
  // With a head of 40 bytes and a body of 9, the message is complete from 49 bytes on and not
  // before.
  if (sizes.head != 0) FUZZ_CHECK(sizes.complete == (sizes.head + sizes.body <= message.size()));

  // The results of these two calls don't matter; they run so that the sanitizer can watch them
  // read the message.
  GetHttpBodyFraming(message);
  HttpCheckContentLength("GET", message, sizes.body);
}

void CheckRequest(std::string_view message, Bytes bytes) {
  if (const auto host = ParseHostHeader(message)) FUZZ_CHECK(host->host.find("\r\n") == std::string::npos);
  if (const auto range = ParseRangeHeader(message)) FUZZ_CHECK(std::max(range->first, range->last) <= INT64_MAX);

  const auto request = ParseHttpRequest(message);
  if (!request) return;
  // CheckSizes runs first and has found this length not negative, so it keeps its value as a
  // size_t.
  const size_t announced = GetContentLength(message);
  // The data must be a view into the input itself, not just equal bytes elsewhere.
  FUZZ_CHECK(Contains(bytes, request->data));
  FUZZ_CHECK(request->data.size() <= announced && request->body.size() <= announced);
  FUZZ_CHECK(message.find(request->target) != message.npos && request->target.ends_with(request->query));
}

void CheckResponse(std::string_view message) {
  const auto head = ParseHttpResponseHead(message);
  // The 200 has to stand in the first line. The last seed is a 404 with "200 OK" in its body,
  // which must not pass for success.
  if (head && head->ok) FUZZ_CHECK(message.find("200") < message.find("\r\n"));
  if (const auto response = ParseHttpResponse(message)) {
    // A body that was cut off may be shorter than announced, but never longer.
    FUZZ_CHECK(std::ssize(response->body) <= GetContentLength(message));
    FUZZ_CHECK(message.find(response->body) != message.npos);
  }
}

void CheckUrls(const std::string& text) {
  FUZZ_CHECK(UrlDecode(UrlEncode(text)) == text && UrlDecode(UrlEncodeStrict(text)) == text);
  const std::wstring wide(text.begin(), text.end());  // with units that are no characters
  UnicodeUrlDecode(wide.c_str());
  AnsiToGbkUrlSafe(UrlDecodeToAnsi(text.c_str()).c_str());
}

// Whatever the texts hold, a head keeps its number of lines.
void CheckBuilders(const std::string& text) {
  // Room for each byte of the text to grow to three, as in "%0D", and for the fixed lines. The
  // text has at most 100 bytes, so this is at most 1324.
  std::vector<char> out(3 * text.size() + 1024);
  const auto has_lines = [&](int count) {
    const std::string_view head = out.data();
    // Counting both characters also catches a lone one. A line break from the text that got
    // through would make 10 lines out of 9.
    return std::ranges::count(head, '\r') == count && std::ranges::count(head, '\n') == count;
  };
  BuildContentResponse(out, text.c_str(), 1, text.c_str(), text.c_str());
  FUZZ_CHECK(has_lines(9));
  BuildDownloadResponseHeader(out, 1, std::nullopt, text.c_str());
  FUZZ_CHECK(has_lines(10));
  FormatPlatformRequest(out, 1, 2, text.c_str(), nullptr);
  FUZZ_CHECK(has_lines(5));
}

}  // namespace

void Fuzz(FuzzInput input) {
  const Bytes bytes = input.TakeRest();
  const std::string_view message(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  CheckSizes(message);
  CheckRequest(message, bytes);
  CheckResponse(message);
  IsChunkedBodyEnd(bytes);
  UrlDecode(message);

  // The builders take C strings, so the text ends before the first zero byte. Without one, find
  // returns npos and the limit of 100 applies.
  const std::string text(message.substr(0, std::min<size_t>(message.find('\0'), 100)));
  CheckUrls(text);
  CheckBuilders(text);
}

std::vector<Seed> MakeSeeds() {
  return {
      Seed().AddText("GET /1/2/callback=f?a=%E4%B8%AD+b HTTP/1.1\r\nHost: a:81\r\nRange: bytes=0-499\r\n\r\n"),
      Seed().AddText("POST /1/2 HTTP/1.1\r\nCookie: a\r\nContent-Length: 9\r\n\r\nx=1\r\n\r\n\1\2"),
      Seed().AddText("HEAD / HTTP/1.1\r\nContent-Length: 2147483647\r\n\r\n"),
      Seed().AddText("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nab"),
      Seed().AddText("HTTP/1.1 404 Not Found\r\nTransfer-Encoding: chunked\r\n\r\n6\r\n200 OK\r\n0\r\n\r\n"),
  };
}

}  // namespace davoravevor::test
