/*
 * Drives the writer and reader calls of the C interface and checks their return codes, the raw
 * bytes on disk and what a reader gives back. A file starts with a 512-byte head that states the
 * begin, the records follow, and closing the writer adds an index table with an entry for each
 * I-frame. Reading a file before CloseWriter gives the state that a killed process would leave, so
 * two tests copy it at that point. Offsets and sizes in the expectations follow from this layout
 * and from the one small payload that the tests write.
 */
#include <gmock/gmock.h>

#include <array>
#include <bit>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "davoravevor/davoravevor.h"
#include "support/files.h"
#include "support/full_disk.h"
#include "support/native_recording.h"

namespace davoravevor::test {
namespace {

using testing::ElementsAre;

// Not a multiple of 16, so padding shows in the offsets: with these 13 bytes an audio record takes
// 32 bytes and an I-frame's 48.
constexpr uint8_t kPayload[13] = {};

// The library takes stamps in microseconds, the tests think in milliseconds. The two null pointers
// decline the offsets of the payload and of its end.
int Write(ZOVORURE_Writer* writer, uint32_t type, uint64_t ms) {
  return ZOVORURE_WriteFrame(writer, kPayload, sizeof kPayload, type, ms * 1000, nullptr, nullptr);
}

// The begin that the tests state, 2024-02-29 12:34:56, and a length.
void ExpectStatedBeginAndLength(ZOVORURE_Reader* reader, uint32_t total_ms) {
  RecFileSummary summary;
  ASSERT_EQ(ZOVORURE_ReadFileInfo(reader, &summary), 0);
  // The cast compiles only while begin_time has exactly the size of eight 16-bit numbers. The year
  // counts from 2000, and the third and the last number are expected to be 0.
  EXPECT_THAT((std::bit_cast<std::array<uint16_t, 8>>(summary.begin_time)), ElementsAre(24, 2, 0, 29, 12, 34, 56, 0));
  EXPECT_EQ(summary.nTotalMinSecond, total_ms);
}

TEST(Recordings, AreWrittenContinuedAndLookedInto) {
  const TempDir dir;
  const std::string path = dir / "Straße.mpg";
  // Widening byte by byte is right only while the directory's path is ASCII, so the ß is spelled
  // out in a wide literal. The file is written by its wide name and read by the narrow one, which
  // shows that both lead to the same file.
  const std::wstring wide_path = std::wstring(dir.path().begin(), dir.path().end()) + L"/Straße.mpg";

  ZOVORURE_Writer* writer = nullptr;
  ASSERT_EQ(ZOVORURE_OpenWriterW(&writer, wide_path.c_str()), 0);
  uint32_t payload = 1, end = 2;
  // Sound before the first I-frame is accepted but not recorded, and the offsets keep the values
  // they had.
  EXPECT_EQ(ZOVORURE_WriteFrame(writer, kPayload, 13, ZOVORURE_FRAME_AUDIO, 0, &payload, &end), 0);
  EXPECT_THAT((std::array{payload, end}), ElementsAre(1, 2));
  EXPECT_EQ(Write(writer, ZOVORURE_FRAME_I, 1000), 0);
  EXPECT_EQ(ZOVORURE_WriteFrame(writer, kPayload, 13, ZOVORURE_FRAME_AUDIO, 0, &payload, &end), 0);
  // The I-frame's record fills 512 to 560. The sound's payload starts 16 bytes further, at 576,
  // and its 13 bytes are padded to 16, hence 592.
  EXPECT_THAT((std::array{payload, end}), ElementsAre(576, 592));
  // A length that no record can hold is refused before it leaves a trace: the next I-frame still
  // lands at 592, as the search below shows.
  EXPECT_EQ(ZOVORURE_WriteFrame(writer, kPayload, UINT32_MAX, ZOVORURE_FRAME_P, 0, &payload, &end), -1);
  EXPECT_EQ(Write(writer, ZOVORURE_FRAME_I, 31000), 0);
  EXPECT_EQ(ZOVORURE_SetFileBeginTime(writer, 1, 2001, 1, 1, 0), 0);
  EXPECT_EQ(ZOVORURE_SetFileBeginTime(writer, 1, 0, 1, 1, 0), 1);
  EXPECT_EQ(ZOVORURE_CloseWriter(writer), 0);
  // The year is stored as its distance from 2000, so 2001 would be a 1 here. The closed file
  // states a later year.
  EXPECT_GT(ReadFile(path)[0x25], 1);

  uint32_t recorded_ms = 0;
  ASSERT_EQ(ZOVORURE_OpenWriterEx(&writer, path.c_str(), &recorded_ms), 0);
  // The length counts from the first picture: 31000 - 1000.
  EXPECT_EQ(recorded_ms, 30000U);
  EXPECT_EQ(Write(writer, ZOVORURE_FRAME_I, 62500), 0);
  // 45296 is the second of the day: 12 * 3600 + 34 * 60 + 56.
  EXPECT_EQ(ZOVORURE_SetFileBeginTime(writer, 1, 2024, 2, 29, 45296), 0);
  EXPECT_EQ(ZOVORURE_CloseWriter(writer), 0);

  ZOVORURE_Reader* reader = nullptr;
  ASSERT_EQ(ZOVORURE_OpenReader(&reader, path.c_str()), 0);
  ExpectStatedBeginAndLength(reader, 61500);
  uint32_t position = 0;
  // The I-frames lie at 0, 30000 and 61500 ms from the begin. A search for 40000 gives the last
  // one not after it, whose record starts at 592. One millisecond past the end finds nothing and
  // leaves that position standing.
  EXPECT_EQ(ZOVORURE_ReadTimeOffset(reader, 40000, &position), 0);
  EXPECT_EQ(ZOVORURE_ReadTimeOffset(reader, 61501, &position), 1);
  EXPECT_EQ(position, 592U);
  EXPECT_EQ(ZOVORURE_CloseReader(reader), 0);

  EXPECT_EQ(ZOVORURE_OpenReader(&reader, (dir / "missing").c_str()), -1);
  // Opening a writer already writes to the file, and each write to /dev/full fails for want of
  // space. The next path fails because it treats a regular file as a directory.
  EXPECT_EQ(ZOVORURE_OpenWriter(&writer, "/dev/full"), -1);
  EXPECT_EQ(ZOVORURE_OpenWriterWEx(&writer, (wide_path + L"/below").c_str(), &recorded_ms), -1);
}

TEST(Recordings, AnAppendKeepsTheBeginThatTheFileStates) {
  const TempDir dir;
  const std::string path = dir / "stated", died = dir / "died", cut = dir / "cut";
  ZOVORURE_Writer* writer = nullptr;
  ASSERT_EQ(ZOVORURE_OpenWriter(&writer, path.c_str()), 0);
  EXPECT_EQ(ZOVORURE_SetFileBeginTime(writer, 1, 2024, 2, 29, 45296), 0);
  // The begin is stated before the first picture here, and that picture must not replace it.
  EXPECT_EQ(Write(writer, ZOVORURE_FRAME_I, 1000), 0);
  EXPECT_EQ(ZOVORURE_CloseWriter(writer), 0);

  uint32_t recorded_ms = 0;
  ASSERT_EQ(ZOVORURE_OpenWriterEx(&writer, path.c_str(), &recorded_ms), 0);
  EXPECT_EQ(Write(writer, ZOVORURE_FRAME_I, 2000), 0);
  WriteFile(died, ReadFile(path));  // what a continuation leaves when its process dies
  EXPECT_EQ(ZOVORURE_CloseWriter(writer), 0);
  const std::vector<uint8_t> bytes = ReadFile(path);
  constexpr size_t kIndexBytes = 8 + 2 * 20;
  // The closed file has 512 + 2 * 48 + 48 = 656 bytes. Taking off the table and 10 more leaves
  // 598, inside the second record, which spans 560 to 608.
  WriteFile(cut, std::span(bytes).first(bytes.size() - kIndexBytes - 10));  // the last record is cut short too

  // Each is continued once more, and then read.
  for (const std::string& name : {path, died, cut}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(ZOVORURE_OpenWriterEx(&writer, name.c_str(), &recorded_ms), 0);
    EXPECT_EQ(Write(writer, ZOVORURE_FRAME_I, 3000), 0);
    EXPECT_EQ(ZOVORURE_CloseWriter(writer), 0);
    ZOVORURE_Reader* reader = nullptr;
    ASSERT_EQ(ZOVORURE_OpenReader(&reader, name.c_str()), 0);
    // 3000 - 1000 for all three, since the first I-frame survives in each of them.
    ExpectStatedBeginAndLength(reader, 2000);
    EXPECT_EQ(ZOVORURE_CloseReader(reader), 0);
  }
}

// The six begin bytes of a head, as a local time is stored there.
std::array<uint8_t, 6> StoredDateTime(time_t time) {
  // tm_year counts from 1900 and tm_mon from 0, while the head stores years from 2000 and months
  // from 1.
  tm local{};
  localtime_r(&time, &local);
  return {static_cast<uint8_t>(local.tm_year - 100), static_cast<uint8_t>(local.tm_mon + 1),
          static_cast<uint8_t>(local.tm_mday),       static_cast<uint8_t>(local.tm_hour),
          static_cast<uint8_t>(local.tm_min),        static_cast<uint8_t>(local.tm_sec)};
}

// The bytes 0x25 to 0x2A of the head, in the order that StoredDateTime gives, so that the two
// compare directly.
std::array<uint8_t, 6> StatedBegin(const std::vector<uint8_t>& file) {
  std::array<uint8_t, 6> begin{};
  std::copy_n(&file.at(0x25), begin.size(), begin.begin());
  return begin;
}

// A fresh recording begins at its first picture, which a search by time counts from: here the file is made just before
// midnight and its first picture comes just after, so the begin has the next day's date. The head says so at once.
TEST(Recordings, BeginAtTheirFirstPictureAlsoAfterMidnight) {
  using namespace std::chrono;
  // Wait for the start of a second, then put local midnight nine tenths of a second ahead.
  std::this_thread::sleep_until(ceil<seconds>(system_clock::now()) + milliseconds(50));
  const int64_t into_day = duration_cast<seconds>(system_clock::now().time_since_epoch()).count() % 86400;
  // The offset that makes the local time 23:59:59 now. At 50000 seconds into the UTC day it is
  // 36399, or 10:06:39, and the zone reads MID-10:06:39; in TZ a minus means east of Greenwich.
  const int64_t east = (86400 - 1 - into_day) % 86400;
  const std::string zone =
      "MID-" + std::to_string(east / 3600) + ":" + std::to_string(east / 60 % 60) + ":" + std::to_string(east % 60);
  setenv("TZ", zone.c_str(), 1);
  // localtime_r need not look at TZ by itself, so the change is made known here.
  tzset();

  const TempDir dir;
  const std::string path = dir / "fresh", died = dir / "died";
  ZOVORURE_Writer* writer = nullptr;
  ASSERT_EQ(ZOVORURE_OpenWriter(&writer, path.c_str()), 0);
  const std::array<uint8_t, 6> created = StatedBegin(ReadFile(path));
  // Opening writes the current time as a provisional begin, 23:59:59. If this fails, midnight
  // passed before the file was made, and the rest would prove nothing.
  EXPECT_EQ(created[3] * 3600 + created[4] * 60 + created[5], 86399);
  EXPECT_EQ(Write(writer, ZOVORURE_FRAME_P, 500), 0);  // not recorded
  // Longer than the rest of the second, so the I-frame falls on the next day.
  std::this_thread::sleep_for(milliseconds(1100));

  // The second may change during the call, so either side of it is accepted.
  const time_t before = system_clock::to_time_t(system_clock::now());
  EXPECT_EQ(Write(writer, ZOVORURE_FRAME_I, 1000), 0);
  const time_t after = system_clock::to_time_t(system_clock::now());
  EXPECT_EQ(Write(writer, ZOVORURE_FRAME_I, 2000), 0);
  WriteFile(died, ReadFile(path));  // what a writer leaves when its process dies
  EXPECT_EQ(ZOVORURE_CloseWriter(writer), 0);

  const std::array<uint8_t, 6> first_picture = StatedBegin(ReadFile(path));
  EXPECT_THAT(first_picture, testing::AnyOf(StoredDateTime(before), StoredDateTime(after)));
  EXPECT_NE(first_picture[2], created[2]);
  // The copy was made before the close, so the begin must have reached the disk by then.
  EXPECT_EQ(StatedBegin(ReadFile(died)), first_picture);
}

// A file that is continued but holds no entry has no picture to begin at yet, whatever its head states: it begins at
// the first picture written to it.
TEST(Recordings, AContinuedFileWithoutEntriesBeginsAtItsFirstPicture) {
  const TempDir dir;
  const std::string made = dir / "made";
  ZOVORURE_Writer* writer = nullptr;
  ASSERT_EQ(ZOVORURE_OpenWriter(&writer, made.c_str()), 0);
  EXPECT_EQ(Write(writer, ZOVORURE_FRAME_I, 1000), 0);
  EXPECT_EQ(Write(writer, ZOVORURE_FRAME_AUDIO, 1000), 0);
  EXPECT_EQ(ZOVORURE_CloseWriter(writer), 0);
  std::vector<uint8_t> bytes = ReadFile(made);
  constexpr std::array<uint8_t, 6> kLongAgo = {1, 1, 1, 0, 0, 0};
  std::ranges::copy(kLongAgo, &bytes[0x25]);
  std::vector<uint8_t> head_alone(bytes.begin(), bytes.begin() + 512);
  std::vector<uint8_t> records = bytes;
  // The head holds the position of the index table at 0x44, lowest byte first. Two bytes are
  // enough for a file this small: 512 + 48 + 32 = 592.
  records.resize(records[0x44] | records[0x45] << 8);  // without the index table
  // With the position zeroed, the head no longer points to a table that has been cut off.
  std::fill_n(&records[0x44], 4, 0);
  records[512 + 1] = 0x31;  // the I-frame made a P-frame, which has no entry

  const std::pair<const char*, std::vector<uint8_t>> files[] = {{"a head alone", head_alone},
                                                                {"records without an entry", records}};
  for (const auto& [name, file] : files) {
    SCOPED_TRACE(name);
    const std::string path = dir / "continued";
    WriteFile(path, file);
    // Not 0, so that the check below shows that the call sets it.
    uint32_t recorded_ms = 7;
    ASSERT_EQ(ZOVORURE_OpenWriterEx(&writer, path.c_str(), &recorded_ms), 0);
    EXPECT_EQ(recorded_ms, 0U);
    const time_t before = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    EXPECT_EQ(Write(writer, ZOVORURE_FRAME_I, 2000), 0);
    const time_t after = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    EXPECT_EQ(Write(writer, ZOVORURE_FRAME_I, 3000), 0);
    const std::array<uint8_t, 6> first_picture = StatedBegin(ReadFile(path));
    EXPECT_THAT(first_picture, testing::AnyOf(StoredDateTime(before), StoredDateTime(after)));
    EXPECT_EQ(ZOVORURE_CloseWriter(writer), 0);
    EXPECT_EQ(StatedBegin(ReadFile(path)), first_picture);
  }
}

TEST(Recordings, AFullDiskIsReportedAndLeavesAFileThatOpens) {
  const TempDir dir;
  ZOVORURE_Writer* writer = nullptr;
  ASSERT_EQ(ZOVORURE_OpenWriter(&writer, (dir / "full").c_str()), 0);
  std::array<int, 3> results;
  {
    // Room for the head and one I-frame, 560 bytes, but neither for a second record nor for the
    // index table, so the P-frame and the close both fail. The limit ends with the block, before
    // the file is opened again.
    const FullDisk disk(570);
    results = {Write(writer, ZOVORURE_FRAME_I, 0), Write(writer, ZOVORURE_FRAME_P, 40), ZOVORURE_CloseWriter(writer)};
  }
  EXPECT_THAT(results, ElementsAre(0, -1, -1));
  ZOVORURE_Reader* reader = nullptr;
  ASSERT_EQ(ZOVORURE_OpenReader(&reader, (dir / "full").c_str()), 0);
  ZOVORURE_CloseReader(reader);
}

// A write that fails for a moment, for each kind of frame: its call says so, and the file holds what was reported.
TEST(Recordings, ReportEachFrameThatCannotBeWrittenAtItsOwnCall) {
  for (const uint32_t kind : {ZOVORURE_FRAME_I, ZOVORURE_FRAME_P, ZOVORURE_FRAME_AUDIO, ZOVORURE_FRAME_USER_DATA}) {
    const TempDir dir;
    const std::string path = dir / "a.rec";
    ZOVORURE_Writer* writer = nullptr;
    ASSERT_EQ(ZOVORURE_OpenWriter(&writer, path.c_str()), 0);
    EXPECT_EQ(Write(writer, ZOVORURE_FRAME_I, 0), 0);
    {
      // Eight more bytes than the file has now, so a record can start but not be completed.
      const FullDisk disk(ReadFile(path).size() + 8);
      EXPECT_EQ(Write(writer, kind, 40), -1) << kind;
    }
    EXPECT_EQ(Write(writer, ZOVORURE_FRAME_P, 80), 0) << kind;
    EXPECT_EQ(ZOVORURE_CloseWriter(writer), 0) << kind;
    const NativeRecording recording = ReadNativeRecording(path);
    // Only the first I-frame and the P-frame at 80 ms remain. Leftovers of the refused frame would
    // show up as a further record or spoil the one after it.
    ASSERT_EQ(recording.records.size(), 2U) << kind;
    EXPECT_EQ(recording.records[0].type, 0x63643000U) << kind;
    EXPECT_EQ(recording.records[1].type, 0x63643100U) << kind;
    EXPECT_EQ(recording.records[1].stamp, 80000U) << kind;
  }
}

TEST(Recordings, OneWriterServesSeveralThreads) {
  const TempDir dir;
  ZOVORURE_Writer* writer = nullptr;
  ASSERT_EQ(ZOVORURE_OpenWriter(&writer, (dir / "shared").c_str()), 0);
  // Each round also rewrites the head, which must neither disturb a record that the other thread
  // is writing nor add to the file.
  const auto work = [writer] {
    StreamAttr attr{};
    attr.magic = ZOVORURE_STREAM_ATTR_MAGIC;
    for (int i = 0; i < 200; ++i) {
      EXPECT_EQ(Write(writer, ZOVORURE_FRAME_I, i), 0);
      EXPECT_EQ(ZOVORURE_SetFileHead(writer, &attr, sizeof attr), 0);
      EXPECT_EQ(ZOVORURE_SetFileBeginTime(writer, 1, 2024, 1, 1, i), 0);
    }
  };
  std::thread other(work);
  work();
  other.join();
  EXPECT_EQ(ZOVORURE_CloseWriter(writer), 0);
  // The head, the table's 8 bytes, and for each of the 400 I-frames a record of 48 and an entry of
  // 20. A lost or overwritten record would change the sum.
  EXPECT_EQ(ReadFile(dir / "shared").size(), 512 + 8 + 400 * (48 + 20U));
}

TEST(Recordings, TheEmptyHeadTouchesOnlyItsOwnFields) {
  // The filler 0xEE shows which bytes the call leaves alone.
  std::vector<uint8_t> head(512, 0xEE);
  // One byte less than the call accepts: it must fail without writing. With 456 it succeeds and
  // reports the full 512.
  int32_t length = 455;
  EXPECT_EQ(ZOVORURE_GetFileHead(head.data(), &length), -1);
  EXPECT_THAT(head, testing::Each(0xEE));

  length = 456;
  ASSERT_EQ(ZOVORURE_GetFileHead(head.data(), &length), 0);
  EXPECT_EQ(length, 512);
  std::vector<uint8_t> expected(512, 0xEE);
  const auto put = [&](size_t at, std::vector<uint8_t> bytes) { std::ranges::copy(bytes, &expected[at]); };
  put(0, {0x78, 0x56, 0x34, 0x12, 8, 0, 0, 0});
  // The begin is the current time, so it is taken from the result itself. What is really checked
  // is that the six bytes at 0x2B repeat those at 0x25, and the last line checks that the month is
  // a plausible one.
  put(0x25, {&head[0x25], &head[0x2B]});
  put(0x2B, {&head[0x25], &head[0x2B]});
  // An 0xEE inside a list, here at 0x34 and below at 0x4E, stands for a byte that must stay
  // untouched.
  put(0x31, {1, 1, 1, 0xEE, 1, 1, 0, 1});
  put(0x3C, {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xEE, 0});
  put(0x5C, {0, 0, 0});
  EXPECT_EQ(head, expected);
  EXPECT_THAT(head[0x26], testing::AllOf(testing::Ge(1), testing::Le(12)));
}

}  // namespace
}  // namespace davoravevor::test
