#include <gmock/gmock.h>

#include "utility/http_message.h"
#include "utility/http_request.h"

namespace davoravevor::test {
namespace {

using namespace std::string_literals;
using testing::FieldsAre;
using testing::Optional;

constexpr uint32_t kNone = UrlPathNumbers::kNone;

std::string Post(const std::string& length, const std::string& content) {
  return "POST /1/2 HTTP/1.1\r\nContent-Length: " + length + "\r\n\r\n" + content;
}

TEST(HttpMessage, ContentLengthIsDigitsOnAWholeLine) {
  const std::pair<std::string, int32_t> cases[] = {
      {"content-length:  42 \r\n", 42}, {"Content-Length: 4294967297\r\n", INT32_MAX},
      {"Content-Length: 4x\r\n", 0},    {"Content-Length: -4\r\n", 0},
      {"Content-Length:\t4\r\n", 0},    {"Content-Length: 42", 0},
      {"\0Content-Length: 42\r\n"s, 0},
  };
  for (const auto& [head, length] : cases) EXPECT_EQ(GetContentLength(head), length) << head;

  EXPECT_TRUE(HttpCheckContentLength("GET", "Content-Length: 10 ", 10));
  EXPECT_TRUE(HttpCheckContentLength("GET", "content-length: 10\r\n", 3));
  EXPECT_TRUE(HttpCheckContentLength("POST", "Content-Length: 10\r\nA: b", 3));
  EXPECT_FALSE(HttpCheckContentLength("POST", "Content-Length: 1x\r\n", 1));
  EXPECT_FALSE(HttpCheckContentLength("GET", "Content-Length: 4294967299\r\n", 3));
}

TEST(HttpMessage, IsCompleteWithItsLastByte) {
  const std::string message = Post("3", "a\0c"s);
  const size_t head = message.size() - 3;
  for (size_t held = 0; held < message.size(); ++held) {
    const std::string_view part(message.data(), held);
    EXPECT_FALSE(IsHttpMessageComplete(part)) << held;
    EXPECT_EQ(HasHttpHeaderEnd(part), held >= head) << held;
  }
  EXPECT_THAT(GetHttpMessageSizes(message.substr(0, head)), FieldsAre(false, head, 3, 0));
  EXPECT_THAT(GetHttpMessageSizes(message + "next"), FieldsAre(true, head, 3, head + 3));
  EXPECT_THAT(GetHttpMessageSizes("GET / HTTP/1.1\r\n\r\n"), FieldsAre(true, 0, 0, 0));
  EXPECT_FALSE(IsHttpMessageComplete(Post("2147483647", "abc"))) << "the sum must not wrap";
}

TEST(HttpMessage, FramingPrefersChunksThenALength) {
  using enum HttpBodyFraming::Kind;
  EXPECT_THAT(GetHttpBodyFraming("Content-Length: 5\r\nTransfer-Encoding: chunked\r\n"),
              FieldsAre(kChunked, std::nullopt));
  EXPECT_THAT(GetHttpBodyFraming("Connection: close\r\nContent-Length:\t5x"), FieldsAre(kContentLength, 5));
  EXPECT_THAT(GetHttpBodyFraming("Content-Length: x\r\n"), FieldsAre(kContentLength, std::nullopt));
  EXPECT_THAT(GetHttpBodyFraming("connection: CLOSE\r\n"), FieldsAre(kUntilClose, std::nullopt));
  EXPECT_THAT(GetHttpBodyFraming("Host: a\r\n"), FieldsAre(kUnknown, std::nullopt));

  EXPECT_TRUE(IsChunkedBodyEnd(ToBytes("1\r\n\0\r\n0\r\n\r\n", 11)));
  EXPECT_FALSE(IsChunkedBodyEnd(ToBytes("0\r\n\r\nx", 6)));
  EXPECT_FALSE(IsChunkedBodyEnd(ToBytes("\r\n\r\n", 4)));
}

TEST(HttpMessage, SingleHeaders) {
  EXPECT_EQ(GetHttpHeaderValue("A: 1\r\nx-id:  \tb c \r\n", "X-Id:"), "\tb c");
  EXPECT_EQ(GetHttpHeaderValue("X-Id:   \r\n", "X-Id:"), "");
  EXPECT_EQ(GetHttpHeaderValue("X-Id: 1", "X-Id:"), std::nullopt);

  const std::tuple<std::string, uint64_t, uint64_t> ranges[] = {
      {"0-499", 0, 499}, {"5000000000-", 5000000000, 0}, {"-500", 0, 500}, {"0-1,5-9", 0, 1}, {"7", 7, 0},
  };
  for (const auto& [text, first, last] : ranges) {
    EXPECT_THAT(ParseRangeHeader("Range: bytes=" + text + "\r\n"), Optional(FieldsAre(first, last))) << text;
  }
  EXPECT_FALSE(ParseRangeHeader("Range: none\r\nA: b=1-2\r\n"));

  EXPECT_THAT(ParseHostHeader("host: 10.1.2.3 :8080\r\n"), Optional(FieldsAre("10.1.2.3", 8080)));
  EXPECT_THAT(ParseHostHeader("Host: name \r\n"), Optional(FieldsAre("name", 80)));
  EXPECT_THAT(ParseHostHeader("Host: [::1]:81\r\n"), Optional(FieldsAre("[::1]:81", 80)));
  EXPECT_FALSE(ParseHostHeader("A: b\r\n"));
}

TEST(HttpResponse, OnlyItsOwnStatusMakesASuccess) {
  const std::tuple<std::string, bool, uint32_t> cases[] = {
      {"HTTP/1.1 200 OK", true, 200},
      {"http/1.0  200 ok", true, 200},
      {"HTTP/1.1 200", true, 400},
      {"HTTP/1.1 404 Not Found", false, 400},
      {"HTTP/1.1 502 Expected 200 OK", false, 400},
      {"HTTP/1.1 2000", false, 400},
      {"HTTP/1.1", false, 400},
  };
  // A blank line ahead of the status line, as a peer may leave between two messages, changes nothing.
  for (const std::string lead : {"", "\r\n"}) {
    for (const auto& [line, ok, status] : cases) {
      const std::string head = lead + line + "\r\nX-Upstream: 200 OK\r\nContent-Length: 15\r\n\r\n";
      const std::string message = head + "HTTP/1.1 200 OK, and more";
      EXPECT_THAT(ParseHttpResponseHead(message), Optional(FieldsAre(head.size(), false, ok))) << lead << line;
      EXPECT_THAT(ParseHttpResponse(message), Optional(FieldsAre(status, "HTTP/1.1 200 OK"))) << lead << line;
    }
  }
}

TEST(HttpResponse, GivesNoMoreThanIsHeld) {
  const std::string message = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 9999999999\r\n\r\na\0b"s;
  EXPECT_THAT(ParseHttpResponse(message), Optional(FieldsAre(200, "a\0b"s)));
  EXPECT_THAT(ParseHttpResponseHead(message), Optional(FieldsAre(message.size() - 3, true, true)));
  const std::string_view cut(message.data(), message.size() - 4);
  EXPECT_THAT(ParseHttpResponse(cut), Optional(FieldsAre(200, "")));
  EXPECT_FALSE(ParseHttpResponseHead(cut));
  EXPECT_FALSE(ParseHttpResponse("200 OK\r\n\r\n"));
}

TEST(HttpRequest, FirstLine) {
  const std::tuple<std::string, HttpMethod, std::string, bool> cases[] = {
      {"GET /a?b HTTP/1.1", HttpMethod::kGet, "/a?b", true}, {"HEAD /x HTTP/1.1", HttpMethod::kHead, "/x", true},
      {"POST /x HTTP/1.1", HttpMethod::kOther, "/x", true},  {"get /x HTTP/1.1", HttpMethod::kOther, "/x", false},
      {"GET HTTP/1.1", HttpMethod::kGet, "", true},          {"HTTP/", HttpMethod::kOther, "", false},
  };
  for (const auto& [line, method, target, known] : cases) {
    const HttpRequest request = ParseHttpRequest(line + "\r\n\r\n").value();
    EXPECT_EQ(request.method, method) << line;
    EXPECT_EQ(request.target, target) << line;
    EXPECT_EQ(IsHttpRequestMethod(line), known) << line;
  }
  EXPECT_FALSE(ParseHttpRequest("GET /x\r\n\r\n"));

  const std::string message = "GET /7/9?Cookie:x HTTP/1.1\r\ncookie: id=1\r\nContent-Length: 2\r\n\r\nab";
  const HttpRequest get = ParseHttpRequest(message).value();
  EXPECT_THAT(get.numbers, FieldsAre(7, 9));
  EXPECT_EQ(get.query, "Cookie:x");
  EXPECT_EQ(get.cookie, " id=1");
  EXPECT_EQ(get.body, "");
  EXPECT_THAT(get.data, testing::ElementsAre('a', 'b'));
}

TEST(HttpRequest, Targets) {
  EXPECT_THAT(SplitRequestTarget("/7/9/callback=cb?x=1?"), FieldsAre(FieldsAre(7, 9), "cb", "x=1?"));
  EXPECT_THAT(SplitRequestTarget("/1/2?callback=x"), FieldsAre(FieldsAre(1, 2), "", "callback=x"));
  EXPECT_THAT(SplitRequestTarget("/1/x"), FieldsAre(FieldsAre(kNone, kNone), "", ""));

  EXPECT_THAT(ParseUrlPathNumbers("x/12/99999999999/56"), Optional(FieldsAre(12, INT32_MAX)));
  EXPECT_THAT(ParseUrlPathNumbers(""), Optional(FieldsAre(kNone, kNone)));
  for (const char* path : {"/12", "12/34", "//1", "/1/", "/1/-2"}) EXPECT_FALSE(ParseUrlPathNumbers(path)) << path;
}

TEST(HttpRequest, BodyAndDataLieInsideTheContentHeld) {
  const struct {
    std::string length, content, body, data;
  } cases[] = {
      {"8", "a\r\n\r\n\0\1\2"s, "a", "\0\1\2"s},
      {"7", "\0\r\n\r\nxy"s, "\0\r\n\r\nxy"s, "\0\r\n\r\nxy"s},
      {"0", "abc", "", ""},
      {"2147483647", "abc", "abc", "abc"},
      {"2147483647", "a\r\n\r\nxy", "a", "xy"},
      {"2", "abc\r\n\r\nxy", "ab", "ab"},
      {"7", "a\r\n\r\nxyGET / HTTP/1.1\r\n\r\n", "a", "xy"},
  };
  for (const auto& [length, content, body, data] : cases) {
    const std::string message = Post(length, content);
    const HttpRequest request = ParseHttpRequest(message).value();
    EXPECT_EQ(request.body, body) << message;
    EXPECT_EQ(std::string(request.data.begin(), request.data.end()), data) << message;
  }
}

}  // namespace
}  // namespace davoravevor::test
