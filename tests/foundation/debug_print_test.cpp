#include "foundation/debug_print.h"

#include <gmock/gmock.h>

#include <cwchar>

#include "foundation/debug_extras.h"
#include "platform/debugger.h"

namespace davoravevor::test {
namespace {

using testing::ElementsAre;
using testing::MatchesRegex;

const std::string kTimePrefix = R"(\[2[0-9]{3}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}\] )";

class DebugOutput : public testing::Test {
 protected:
  DebugOutput() {
    lines_.clear();
    SetDebugSink([](std::string_view text) { lines_.emplace_back(text); });
  }
  ~DebugOutput() override { SetDebugSink(nullptr); }

  static inline std::vector<std::string> lines_;
};

TEST_F(DebugOutput, FormatsLines) {
  DebugPrint("%s %I64d 100%%I64d", "at", INT64_MIN);
  DebugPrintW(L"%ls文 %I64u", L"中", UINT64_MAX);
  DebugPrintA("");
  DebugPrintLongA("");
  DebugPrintLongW(nullptr);
  EXPECT_THAT(lines_, ElementsAre("at -9223372036854775808 100%I64d\n", "中文 18446744073709551615\n", "\n"));
}

TEST_F(DebugOutput, CutsLongLines) {
  const std::string narrow(70000, 'x');
  const std::wstring wide(70000, 'x');
  DebugPrint("%s", narrow.c_str());
  DebugPrintW(L"%ls", wide.c_str());
  DebugPrintLongA("%s", narrow.c_str());
  DebugPrintLongW(L"%ls", wide.c_str());
  const auto line = [](size_t length) { return std::string(length, 'x') + '\n'; };
  EXPECT_THAT(lines_, ElementsAre(line(510), line(510), line(65534), line(32766)));
}

TEST_F(DebugOutput, DumpsAsManyBytesAsFit) {
  const uint8_t data[] = {1, 2, 3, 0xAB, 5};
  for (const auto& [size, expected] : {std::pair{1, ""}, {5, ""}, {17, "01 02 03 AB "}, {18, "01 02 03 AB 05 "}}) {
    std::vector<char> out(size, '?');
    FormatHexDump(out, data);
    EXPECT_STREQ(out.data(), expected);
  }
  FormatHexDumpA({}, data);
  wchar_t wide[6];
  FormatHexDumpW(wide, data);
  EXPECT_STREQ(wide, L"01 ");

  DebugHexDump(std::vector<uint8_t>(1000, 0xEE));
  EXPECT_THAT(lines_, ElementsAre(MatchesRegex(kTimePrefix + "(EE ){681}\n")));
}

TEST(ConsoleOutput, WritesTimedLinesAndLeavesTheStreamNarrow) {
  testing::internal::CaptureStdout();
  const int counts[] = {ConsolePrintW(L"中%d", 1), ConsolePrint("%s", "100%d"), ConsolePrintA("%600d", 1),
                        ConsoleHexDump(BytesOf(uint16_t{0x0A01}))};
  EXPECT_THAT(testing::internal::GetCapturedStdout(),
              MatchesRegex(kTimePrefix + "中1\r\n" + kTimePrefix + "100%d\r\n" + kTimePrefix + " {512}\r\n" +
                           kTimePrefix + "01 0A \r\n"));
  EXPECT_THAT(counts, ElementsAre(30, 33, 540, 34));
  EXPECT_LT(std::fwide(stdout, 0), 0);
}

}  // namespace
}  // namespace davoravevor::test
