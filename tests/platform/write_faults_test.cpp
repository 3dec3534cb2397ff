/*
 * Runs the child program under the write tracer with a list of faults, then checks the bytes left
 * in the file, the lines that the child printed and the tracer's own counts. The expected bytes
 * are built from the same numbered records that the child writes, so a cut or a gap shows at its
 * exact place.
 */
#include "support/write_faults.h"

#include <gmock/gmock.h>

#include <sstream>

#include "support/files.h"

namespace davoravevor::test {
namespace {

using testing::ElementsAreArray;

constexpr int kRecords = 8;  // each by one of four calls in turn, from a thread of its own

// Takes 0 to 9 alone, as the leading zero is fixed. The result has the child's 10 bytes: "record
// 05" and a line end for 5.
std::string Record(int number) {
  return "record 0" + std::to_string(number) + "\n";
}

// Leaves out `to`: Records(0, 5) is records 0 to 4, 50 bytes.
std::string Records(int from, int to) {
  std::string records;
  for (int i = from; i < to; ++i) records += Record(i);
  return records;
}

std::vector<int> Numbers(const std::string& text) {
  std::vector<int> numbers;
  std::istringstream in(text);
  for (int number = 0; in >> number;) numbers.push_back(number);
  return numbers;
}

struct Traced {
  TracedRun run;
  std::string file;
  std::vector<int> printed;
};

// The first argument is the mode and must be there; the path goes in after it, where the child
// looks for it. Both files are read into the result while `dir` still exists.
Traced RunChild(const std::vector<std::string>& arguments, const std::vector<WriteFault>& faults) {
  const TempDir dir;
  const std::string path = dir / "written";
  Command command = {WRITE_FAULTS_CHILD_PATH, arguments.front(), path};
  command.insert(command.end(), arguments.begin() + 1, arguments.end());
  TraceOptions options;
  options.out_path = dir / "out";
  const TracedRun run = RunWithWriteFaults(command, path, faults, options);
  return {run, ReadTextFile(path), Numbers(ReadTextFile(dir / "out"))};
}

TEST(WriteFaults, CountEveryThreadsWritesToTheFileAndLetThemLandUnstruck) {
  const Traced traced = RunChild({"records", std::to_string(kRecords)}, {});
  EXPECT_EQ(traced.run.status, 0);
  EXPECT_EQ(traced.run.writes, kRecords + 1U);  // and the truncation
  EXPECT_EQ(traced.run.struck, 0U);
  EXPECT_FALSE(traced.run.timed_out);
  EXPECT_EQ(traced.file, Records(0, kRecords));
  EXPECT_THAT(traced.printed, ElementsAreArray(std::vector<int>(kRecords, 0)));
}

// Write n is record n, made by write, pwrite64, writev and pwritev in turn; the two vector calls give 4 bytes, then 6.
TEST(WriteFaults, KillOrTearTheProgramAtAChosenWrite) {
  // Tear counts the bytes that land and TearShort those that don't: TearShort(1, 3) leaves 10 - 3
  // = 7 bytes of record 1, and Tear(7, 99) the whole of record 7.
  const struct {
    WriteFault fault;
    std::string file;
  } cases[] = {
      {WriteFault::Kill(0), ""},
      {WriteFault::Kill(5), Records(0, 5)},
      {WriteFault::Kill(kRecords), Records(0, kRecords)},  // the truncation
      {WriteFault::Tear(0, 3), Record(0).substr(0, 3)},
      {WriteFault::Tear(5, 9), Records(0, 5) + Record(5).substr(0, 9)},
      {WriteFault::Tear(6, 3), Records(0, 6) + Record(6).substr(0, 3)},
      {WriteFault::Tear(7, 6), Records(0, 7) + Record(7).substr(0, 6)},
      {WriteFault::Tear(7, 99), Records(0, 8)},
      {WriteFault::Tear(0, 0), ""},
      {WriteFault::TearShort(1, 3), Record(0) + Record(1).substr(0, 7)},
      {WriteFault::TearShort(3, 5), Records(0, 3) + Record(3).substr(0, 5)},
      {WriteFault::TearShort(2, 10), Records(0, 2)},
  };
  for (const auto& [fault, file] : cases) {
    SCOPED_TRACE(testing::Message() << "write " << fault.write << ", " << fault.bytes << " bytes");
    const Traced traced = RunChild({"records", std::to_string(kRecords)}, {fault});
    EXPECT_EQ(traced.run.status, 128 + SIGKILL);
    EXPECT_EQ(traced.run.writes, fault.write + 1);
    EXPECT_EQ(traced.run.struck, 1U);
    EXPECT_EQ(traced.file, file);
    // The child flushes a line after each write that returns, so one killed in write 5 has printed
    // 5 lines.
    EXPECT_EQ(traced.printed.size(), fault.write);
  }
}

TEST(WriteFaults, FailChosenWritesAndLetTheOthersLand) {
  const Traced traced =
      RunChild({"records", std::to_string(kRecords)}, {WriteFault::Fail(2), WriteFault::Fail(5, EIO)});
  EXPECT_EQ(traced.run.status, 0);
  EXPECT_EQ(traced.run.struck, 2U);
  EXPECT_THAT(traced.printed, ElementsAreArray({0, 0, ENOSPC, 0, 0, EIO, 0, 0}));
  // Each record goes to its own offset, so a failed one leaves a hole that reads as zeros: bytes
  // 20 to 29 and 50 to 59.
  const std::string gap(Record(0).size(), '\0');
  EXPECT_EQ(traced.file, Records(0, 2) + gap + Records(3, 5) + gap + Records(6, kRecords));
}

// The margins hold on a loaded machine: the held write waits 600 ms, the other thread ticks every 10 ms meanwhile.
TEST(WriteFaults, StallOnlyTheThreadThatWrites) {
  const Traced traced = RunChild({"ticking"}, {WriteFault::Stall(0, std::chrono::milliseconds(600))});
  EXPECT_EQ(traced.run.status, 0);
  EXPECT_EQ(traced.run.struck, 1U);
  // The child writes record 1 alone, at offset 10, so the 10 bytes before it are a hole.
  EXPECT_EQ(traced.file, std::string(10, '\0') + Record(1));
  ASSERT_EQ(traced.printed.size(), 3U);
  EXPECT_EQ(traced.printed[0], 0);
  EXPECT_GE(traced.printed[1], 600);
  EXPECT_GE(traced.printed[2], 10);
}

}  // namespace
}  // namespace davoravevor::test
