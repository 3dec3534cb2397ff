#include "utility/http_builder.h"

#include <gmock/gmock.h>

#include <regex>

#include "support/files.h"
#include "utility/content_type.h"
#include "utility/http_message.h"

namespace davoravevor::test {
namespace {

using namespace std::string_literals;

const std::string kVersion = "Version: NEVIK Web 7.25.0.1 20210115|";
const std::string kOrigins = "Access-Control-Allow-Origin: *|Access-Control-Allow-Methods: *||";
const std::string kEnd = kVersion + kOrigins;
const std::string kHtml = "Content-Type: text/html;charset=utf-8|";

class HttpBuilder : public testing::Test {
 protected:
  // What a Format form wrote, with '|' for each line end and "DATE" for a well-formed date header.
  std::string Text(size_t length) const {
    EXPECT_EQ(length, std::strlen(out_));
    const std::regex date(R"(Date: \w{3}, \w{3} \d\d \d{4} \d\d:\d\d:\d\d GMT)");
    return std::regex_replace(std::regex_replace(out_, date, "DATE"), std::regex("\r\n"), "|");
  }

  char out_[4096] = {};
};

TEST_F(HttpBuilder, DateHasTheMonthFirst) {
  const auto at = [](int64_t seconds) { return GetHttpDateHeader(std::chrono::system_clock::from_time_t(seconds)); };
  EXPECT_EQ(at(1797686517), "Date: Sat, Dec 19 2026 13:21:57 GMT\r\n");
  EXPECT_EQ(at(1704589323), "Date: Sun, Jan 07 2024 01:02:03 GMT\r\n");
}

TEST_F(HttpBuilder, Replies) {
  EXPECT_EQ(Text(FormatHtmlResponse(out_, 200, "%s\u00FC")),
            "HTTP/1.1 200 OK|DATE|Content-Length: 4|" + kHtml + kEnd + "%s\u00FC");
  EXPECT_EQ(Text(FormatHtmlResponse(out_, 404, nullptr)), "HTTP/1.1 400 Bad Request|DATE|" + kEnd);
  EXPECT_EQ(Text(FormatHtmlResponseHeader(out_, 405, 7)),
            "HTTP/1.1 405 Method Not Allowed|DATE|Content-Length: 7|" + kHtml + kEnd);
  EXPECT_EQ(Text(FormatJpegResponseHeader(out_, 7)),
            "HTTP/1.1 200 OK|DATE|Content-Length: 7|Content-Type: image/jpeg;charset=utf-8|" + kEnd);
  EXPECT_EQ(Text(FormatContentResponse(out_, 200, 0, "gzip", "a/b")), "HTTP/1.1 200 OK|DATE|" + kEnd);
  EXPECT_EQ(Text(FormatContentResponse(out_, 200, 7, "", nullptr)),
            "HTTP/1.1 200 OK|DATE|Content-Length: 7|" + kHtml + kVersion + "Content-Encoding: |" + kOrigins);
}

TEST_F(HttpBuilder, DownloadsAndFiles) {
  const ContentRange range = {4'000'000'000, 8'999'999'999, 9'000'000'000};
  const std::string range_lines =
      "Content-Range: bytes 4000000000-8999999999/9000000000|DATE|Content-Length: 5000000000|";
  const std::string whole = "HTTP/1.1 200 OK|Accept-Ranges: bytes|";
  const std::string attached = whole + "Content-Disposition: attachment;filename=a+b%0A.mp4|DATE|Content-Length: 0|";
  const std::string octets = "Content-Type: application/octet-stream;charset=utf-8|" + kEnd;
  const std::string mp4 = "Content-Type: video/mp4|" + kEnd;

  EXPECT_EQ(Text(FormatDownloadResponseHeader(out_, 0, {}, "a b\n.mp4")), attached + octets);
  EXPECT_EQ(Text(FormatDownloadResponseHeader(out_, 5'000'000'000, range, "a")),
            "HTTP/1.1 206 Partial Content|" + range_lines + octets);
  EXPECT_EQ(Text(FormatFileResponseHeader(out_, 0, {}, "a b\n.mp4", "x.mp4")), attached + mp4);
  EXPECT_EQ(Text(FormatFileResponseHeader(out_, 9, {}, "", "x.mp4")), whole + "DATE|Content-Length: 9|" + mp4);
  EXPECT_EQ(Text(FormatFileResponseHeader(out_, 5'000'000'000, range, "a", "x.mp4")),
            "HTTP/1.1 206 Partial Content|Accept-Ranges: bytes|" + range_lines + mp4);
}

TEST_F(HttpBuilder, Requests) {
  EXPECT_EQ(Text(FormatPlatformRequest(out_, 3, 7, "x=1", "")),
            "GET /3/7?x=1 HTTP/1.1 |DATE|Connection:Keep-Alive|" + kVersion + "|");
  EXPECT_EQ(Text(FormatPlatformRequest(out_, -1, 7, "", "a\r\nb")),
            "POST /-1/7? HTTP/1.1 |DATE|Content-Length: 4|" + kHtml +
                "Connection:Keep-Alive|Version: PORTIX6.14.0.1 20130731||a|b");
}

TEST_F(HttpBuilder, NoTextAddsAHeaderLine) {
  BuildContentResponse(out_, "200 OK\r\nA: 1", 7, "gzip\nB: 2", "a/b\rC: 3");
  EXPECT_EQ(Text(std::strlen(out_)), "HTTP/1.1 200 OK  A: 1|DATE|Content-Length: 7|Content-Type: a/b C: 3|" + kVersion +
                                         "Content-Encoding: gzip B: 2|" + kOrigins);
  EXPECT_THAT(Text(FormatPlatformRequest(out_, 1, 2, "x\r\nD:4", nullptr)),
              testing::StartsWith("GET /1/2?x%0D%0AD:4 HTTP/1.1 |DATE|"));
}

TEST_F(HttpBuilder, CutsWhatDoesNotFit) {
  EXPECT_EQ(Text(FormatJpegResponseHeader({out_, 16}, 1)), "HTTP/1.1 200 OK");
  EXPECT_EQ(Text(FormatPlatformRequest({out_, 4}, 1, 2, "", "")), "GET");
  EXPECT_EQ(FormatJpegResponseHeader({}, 1), 0u);

  FormatHtmlResponse(out_, 200, std::string(3000, 'x').c_str());
  EXPECT_THAT(GetHttpMessageSizes(out_), testing::FieldsAre(true, testing::_, 2447, std::strlen(out_)));
}

TEST(ContentType, ComesFromTheExtensionOrElseTheFirstBytes) {
  const std::string mp4 = "\0\0\0\x18"s + "ftypisom", octets = "application/octet-stream";
  const std::tuple<const char*, std::string, std::string> cases[] = {
      {"a.JPG", mp4, "image/jpeg"},
      {"a.b.picfile", "", "image/jpeg"},
      {"a.m3u8", "", "application/vnd.apple.mpegurl"},
      {"a.ts", "", "video/MP2T"},
      {"a.h264", mp4, octets},
      {"a.264", mp4, octets},
      {"a.bin", mp4, "video/mp4"},
      {"plain", "1234FTYPmp42 and more", "video/mp4"},
      {"short.jpgx", mp4.substr(0, 11), octets},
  };
  const TempDir dir;
  for (const auto& [name, contents, type] : cases) {
    WriteFile(dir / name, contents);
    EXPECT_EQ(GetContentTypeForFile((dir / name).c_str()), type) << name;
  }
  EXPECT_EQ(GetContentTypeForFile((dir / "missing.bin").c_str()), octets);
  EXPECT_EQ(GetContentTypeForFile(nullptr), octets);
}

}  // namespace
}  // namespace davoravevor::test
