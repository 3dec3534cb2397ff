#include "utility/http_builder.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "foundation/text_convert.h"
#include "utility/content_type.h"
#include "utility/replace.h"
#include "utility/split.h"
#include "utility/url.h"

namespace davoravevor {
namespace {

constexpr char kVersion[] = "NEVIK Web 7.25.0.1 20210115";
constexpr char kPostVersion[] = "PORTIX6.14.0.1 20130731";
constexpr char kOk[] = "200 OK";
constexpr char kPartial[] = "206 Partial Content";
constexpr char kHtml[] = "text/html;charset=utf-8";
constexpr char kAcceptRanges[] = "Accept-Ranges: bytes\r\n";
constexpr char kKeepAlive[] = "Connection:Keep-Alive\r\n";
constexpr size_t kMaxHtmlBody = 2447;

std::string_view OrEmpty(const char* text) {
  return text ? text : "";
}

const char* StatusText(uint32_t code) {
  return code == 200 ? kOk : code == 405 ? "405 Method Not Allowed" : "400 Bad Request";
}

// A line break in the value becomes a space.
std::string Line(std::string_view start, std::string_view value) {
  std::string line = std::string(start).append(value);
  std::ranges::replace(line, '\r', ' ');
  std::ranges::replace(line, '\n', ' ');
  return line + "\r\n";
}

std::string ContentLines(int64_t length, std::string_view type) {
  return Line("Content-Length: ", std::to_string(length)) + Line("Content-Type: ", type);
}

std::string RangeLine(const ContentRange& range) {
  return Line("Content-Range: bytes ",
              std::to_string(range.first) + '-' + std::to_string(range.last) + '/' + std::to_string(range.total));
}

std::string AttachmentLine(const char* file_name) {
  return Line("Content-Disposition: attachment;filename=", UrlEncode(OrEmpty(file_name)));
}

// What varies between responses, in the order of writing. The date follows `file_lines`, the version `content_lines`.
struct Response {
  const char* status;
  std::string file_lines = {};
  std::string content_lines = {};
  std::string encoding_line = {};
  std::string_view body = {};
};

void Write(std::span<char> out, const Response& response) {
  std::string text = Line("HTTP/1.1 ", OrEmpty(response.status)) + response.file_lines + GetHttpDateHeader() +
                     response.content_lines + Line("Version: ", kVersion) + response.encoding_line +
                     "Access-Control-Allow-Origin: *\r\nAccess-Control-Allow-Methods: *\r\n\r\n";
  CopyTerminated<char>(text.append(response.body), out);
}

size_t WrittenLength(std::span<char> out) {
  return std::ranges::find(out, '\0') - out.begin();
}

}  // namespace

std::string GetHttpDateHeader(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  // strftime would take the names from the host's locale.
  constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

  const sys_days midnight = floor<days>(time);
  const year_month_day date = midnight;
  const int second = static_cast<int>(floor<seconds>(time - midnight).count());
  char text[200];
  std::snprintf(text, sizeof text, "Date: %s, %s %02u %d %02d:%02d:%02d GMT\r\n", kDays[weekday(midnight).c_encoding()],
                kMonths[unsigned{date.month()} - 1], unsigned{date.day()}, int{date.year()}, second / 3600,
                second / 60 % 60, second % 60);
  return text;
}

void BuildHtmlResponse(std::span<char> out, const char* status, const char* body) {
  Response response{.status = status, .body = OrEmpty(body)};
  if (!response.body.empty()) response.content_lines = ContentLines(std::ssize(response.body), kHtml);
  Write(out, response);
}

void BuildHtmlResponseHeader(std::span<char> out, const char* status, int32_t content_length) {
  BuildContentResponse(out, status, content_length, nullptr, kHtml);
}

void BuildJpegResponseHeader(std::span<char> out, const char* status, int32_t content_length) {
  BuildContentResponse(out, status, content_length, nullptr, "image/jpeg;charset=utf-8");
}

size_t FormatHtmlResponse(std::span<char> out, uint32_t status_code, const char* ansi_body) {
  char body[kMaxHtmlBody + 1] = {};
  AnsiToUtf8Buffer(ansi_body, body, sizeof body);
  BuildHtmlResponse(out, StatusText(status_code), body);
  return WrittenLength(out);
}

size_t FormatHtmlResponseHeader(std::span<char> out, uint32_t status_code, int32_t content_length) {
  BuildHtmlResponseHeader(out, StatusText(status_code), content_length);
  return WrittenLength(out);
}

size_t FormatJpegResponseHeader(std::span<char> out, int32_t content_length) {
  BuildJpegResponseHeader(out, kOk, content_length);
  return WrittenLength(out);
}

void BuildContentResponse(std::span<char> out, const char* status, int32_t content_length, const char* content_encoding,
                          const char* content_type) {
  Response response{status};
  if (content_length != 0) {
    response.content_lines = ContentLines(content_length, OrEmpty(content_type).empty() ? kHtml : content_type);
    if (content_encoding) response.encoding_line = Line("Content-Encoding: ", content_encoding);
  }
  Write(out, response);
}

size_t FormatContentResponse(std::span<char> out, uint32_t status_code, int32_t content_length,
                             const char* content_encoding, const char* content_type) {
  BuildContentResponse(out, StatusText(status_code), content_length, content_encoding, content_type);
  return WrittenLength(out);
}

void BuildDownloadResponseHeader(std::span<char> out, int64_t content_length, std::optional<ContentRange> range,
                                 const char* file_name) {
  Write(out, {range ? kPartial : kOk, range ? RangeLine(*range) : kAcceptRanges + AttachmentLine(file_name),
              ContentLines(content_length, "application/octet-stream;charset=utf-8")});
}

size_t FormatDownloadResponseHeader(std::span<char> out, int64_t content_length, std::optional<ContentRange> range,
                                    const char* file_name) {
  BuildDownloadResponseHeader(out, content_length, range, file_name);
  return WrittenLength(out);
}

void BuildFileResponseHeader(std::span<char> out, int64_t content_length, std::optional<ContentRange> range,
                             const char* file_name, const char* path) {
  Response response{range ? kPartial : kOk, kAcceptRanges, ContentLines(content_length, GetContentTypeForFile(path))};
  if (range) {
    response.file_lines += RangeLine(*range);
  } else if (!OrEmpty(file_name).empty()) {
    response.file_lines += AttachmentLine(file_name);
  }
  Write(out, response);
}

size_t FormatFileResponseHeader(std::span<char> out, int64_t content_length, std::optional<ContentRange> range,
                                const char* file_name, const char* path) {
  BuildFileResponseHeader(out, content_length, range, file_name, path);
  return WrittenLength(out);
}

size_t FormatPlatformRequest(std::span<char> out, int32_t first, int32_t second, const char* query, const char* body) {
  std::string target = '/' + std::to_string(first) + '/' + std::to_string(second) + '?';
  target += OrEmpty(query);
  ReplaceAllA(&target, "\r", "%0D");
  ReplaceAllA(&target, "\n", "%0A");

  const std::string_view content = OrEmpty(body);
  const bool post = !content.empty();
  std::string text = (post ? "POST " : "GET ") + target + " HTTP/1.1 \r\n" + GetHttpDateHeader();
  if (post) text += ContentLines(std::ssize(content), kHtml);
  text += kKeepAlive + Line("Version: ", post ? kPostVersion : kVersion) + "\r\n";
  return CopyTerminated<char>(text.append(content), out);
}

}  // namespace davoravevor
