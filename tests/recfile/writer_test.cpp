/*
 * Drives CRecWriter through whole recordings and judges it by the file it leaves: bytes compared
 * with records laid out by hand, frames read back with ReadAll, and index positions compared with
 * those of a Recording that the test builds itself. A recording passes through open, an optional
 * SetFileHead, frames and a close that appends the index table. The tests of the Writer fixture
 * disturb that path with cut and damaged files, a killed process, a full disk and the 4 GiB limit.
 * The last test takes MP4 output, where frames may wait before they are written, and counts the
 * stored samples.
 */
#include <gmock/gmock.h>
#include <sys/mman.h>
#include <sys/wait.h>

#include <atomic>
#include <csignal>
#include <filesystem>

#include "foundation/local_time.h"
#include "platform/file.h"
#include "recfile/rec_writer.h"
#include "recordings.h"
#include "support/files.h"
#include "support/full_disk.h"
#include "support/mp4_probe.h"
#include "support/video_clip.h"
#include "support/wait.h"

namespace davoravevor::test {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::Ge;
using testing::Le;

Blob Slice(const Blob& bytes, size_t position, size_t length) {
  return {bytes.begin() + position, bytes.begin() + position + length};
}

// 4 + 4 + 4 + 272 = 284 bytes, the size of the attributes in the head from 0xAC on. The codec
// makes blocks differ, so a test can tell which one was stored.
Blob Attributes(uint32_t audio_codec) {
  return Le32(0x40000001) + Le32(0) + Le32(audio_codec) + Noise(272);
}

// Members are destroyed in reverse order, so a writer that is still open closes its file before
// dir_ deletes the folder. GoogleTest builds a new fixture, and so a new folder and writer, for
// each test.
class Writer : public testing::Test {
 protected:
  // True doesn't prove that the frame is in the file: a P-frame or sound before the first I-frame
  // gets true and is dropped.
  bool Write(const Frame& frame) {
    const uint32_t type = (frame.type == kAudio ? 0x63643200 : frame.type) | 0x32;  // the API code of channel 2
    return writer_->WriteFrame(type, frame.stamp, frame.payload, nullptr);
  }

  // The positions in the index table of the file, which must have one.
  std::vector<size_t> IndexedPositions() {
    const Blob bytes = ReadFile(path_);
    // The table is an 8-byte header and 20-byte entries up to the end of the file, so bytes left
    // behind it would upset the remainder check below.
    const auto table = Load<uint32_t>(bytes, kIndexOffsetField);
    EXPECT_EQ(Slice(bytes, table, 8), Le32(0x08070621) + Le32(8));
    EXPECT_EQ((bytes.size() - table - 8) % 20, 0U);
    std::vector<size_t> positions;
    // An entry is seconds (4 bytes), position (4), stamp (8) and type (4), hence at + 4.
    for (size_t at = table + 8; at < bytes.size(); at += 20) positions.push_back(Load<uint32_t>(bytes, at + 4));
    return positions;
  }

  TempDir dir_;
  const std::string path_ = dir_ / "recording.h264";
  std::unique_ptr<CRecWriter> writer_ = CRecWriter::CreateRecWriter(path_);
};

TEST_F(Writer, WritesTheFormatByteForByte) {
  // The old content is longer than the new recording, so the size check below also shows that
  // OpenWriter drops what was there.
  WriteFile(path_, Noise(5000));
  const int64_t started = SystemTimeToTime(GetLocalTime());
  ASSERT_TRUE(writer_->OpenWriter(path_));
  ASSERT_TRUE(writer_->SetFileHead(Attributes(17)));
  // The first two frames come before an I-frame and must not reach the file. The other lengths
  // make the padding to multiples of 8 vary: 3, 0, 7, 0 and 7 bytes.
  const Frames frames = {{kP, 1, Noise(4)},      {kAudio, 2, Noise(4)}, {kI, 3, Noise(13)},  {kP, 4, Noise(16)},
                         {kAudio, 5, Noise(17)}, {kI, 6, Noise(8)},     {kUser, 7, Noise(1)}};
  for (const Frame& frame : frames) ASSERT_TRUE(Write(frame));
  // A type that the writer doesn't know is stored as 0 and still gets an index entry.
  ASSERT_TRUE(writer_->WriteFrame(1, 8, Noise(8), nullptr));
  ASSERT_TRUE(writer_->CloseWriter());
  const Blob bytes = ReadFile(path_);
  // 512 for the head, 224 for the records and 8 + 4 * 20 = 88 for the table.
  ASSERT_EQ(bytes.size(), 824U);

  // The times are taken from the file, and the begin is checked against the clock.
  const auto time_at = [&](size_t record) { return Slice(bytes, record + 8, 3); };
  const auto seconds_at = [&](size_t record) {
    return Le32(bytes[record + 8] * 3600 + bytes[record + 9] * 60 + bytes[record + 10]);
  };
  const Blob date = Slice(bytes, 0x25, 3);
  const SYSTEMTIME begin{uint16_t(2000 + date[0]), date[1], 0, date[2], bytes[520], bytes[521], bytes[522], 0};
  const int64_t day = 86400;  // the date is that of the open, and midnight may have come between
  // Opened at 23:59:59 with the first record at 00:00:00, the begin carries the old date and lies
  // 86399 s before the start; adding a day and taking the remainder gives the true 1 s.
  EXPECT_THAT((SystemTimeToTime(begin) - started + day) % day,
              AllOf(Ge(0), Le(SystemTimeToTime(GetLocalTime()) - started)));

  // The head fills 512 bytes. 736 is the position of the index table, right behind the last
  // record.
  const Blob head = Le32(0x12345678) + Le32(8) + Blob(29) + date + time_at(512) + date + Blob(3) +
                    Blob{1, 1, 1, 0, 1, 1, 0, 1, 0, 0, 0} + Le32(1) + Le32(1) + Le32(736) + Blob(100) + Attributes(17) +
                    Blob(56);
  // The distance leads back to the previous video record, past any sound: 648 - 560 = 88 for the
  // second I-frame. The first I-frame has none before it and holds its own position, 512; a
  // P-frame holds 0.
  const auto video = [&](uint32_t type, size_t record, uint32_t distance, uint64_t stamp, size_t length) {
    return Le32(type) + Le32(length) + time_at(record) + Blob(1) + Le32(distance) + Le64(stamp) + Le64(0) +
           Noise(length);
  };
  // These other records have a 16-byte header. The user and unknown ones are expected with stamp
  // 0, so their stamps 7 and 8 are found only in the table.
  const Blob records = video(kI, 512, 512, 3, 13) + Blob(3) + video(kP, 560, 0, 4, 16) +
                       Framed({kAudio, 5, Noise(17)}) + Blob(7) + video(kI, 648, 88, 6, 8) +
                       Framed({kUser, 0, Noise(1)}) + Blob(7) + Framed({0, 0, Noise(8)});
  const Blob table = Le32(0x08070621) + Le32(8) +                        //
                     seconds_at(512) + Le32(512) + Le64(3) + Le32(kI) +  //
                     seconds_at(648) + Le32(648) + Le64(6) + Le32(kI) +  //
                     Le32(0) + Le32(688) + Le64(7) + Le32(kUser) +       //
                     Le32(0) + Le32(712) + Le64(8) + Le32(0);
  EXPECT_EQ(bytes, head + records + table);
}

TEST_F(Writer, KeepsItsAttributesAndWaitsForAnIFrameAgainAfterAClose) {
  ASSERT_TRUE(writer_->OpenWriter(path_));
  ASSERT_TRUE(writer_->SetFileHead(Attributes(17)));
  // Neither a block that is one byte short nor a full one of noise replaces the stored attributes,
  // though both calls report success.
  EXPECT_TRUE(writer_->SetFileHead(Slice(Attributes(18), 0, 283)));
  EXPECT_TRUE(writer_->SetFileHead(Noise(284)));
  EXPECT_EQ(Slice(ReadFile(path_), 0xAC, 284), Attributes(17));
  ASSERT_TRUE(Write({kI, 1, Noise(8)}));
  ASSERT_TRUE(writer_->CloseWriter());
  // A frame after the close also gets true without being stored.
  EXPECT_TRUE(Write({kI, 2, Noise(8)}));
  EXPECT_EQ(ReadAll(path_).size(), 1U);

  ASSERT_TRUE(writer_->OpenWriter(path_));
  // Each open waits for an I-frame of its own, so this P-frame is dropped and the close has
  // nothing to index.
  ASSERT_TRUE(Write({kP, 3, Noise(8)}));
  ASSERT_TRUE(writer_->CloseWriter());
  const Blob bytes = ReadFile(path_);
  // The slice runs from the index field at 68 to the end of the 512-byte head: no table position,
  // and the attributes of the first file, which were not set again. No record follows.
  EXPECT_EQ(Slice(bytes, kIndexOffsetField, bytes.size() - kIndexOffsetField), Blob(104) + Attributes(17) + Blob(56));
}

TEST_F(Writer, AppendsWhereTheIndexWasAndClosesWhenDestroyed) {
  const Frames frames = {{kI, kSecond, Noise(8)}, {kUser, 61 * kSecond, Noise(8)}, {kP, 62 * kSecond, Noise(8)}};
  ASSERT_EQ(writer_->OpenWriterEx(path_), 0U);
  ASSERT_TRUE(writer_->SetFileHead(Attributes(17)));
  for (const Frame& frame : frames) ASSERT_TRUE(Write(frame));
  // The assignment destroys the old writer without a CloseWriter; its destructor has to finish the
  // file before `old` is read.
  writer_ = CRecWriter::CreateRecWriter(path_);
  const Blob old = ReadFile(path_);

  // 60000 ms is the span of the indexed frames, from 1 s to 61 s. The P-frame at 62 s has no entry
  // and doesn't count.
  ASSERT_EQ(writer_->OpenWriterEx(path_), 60000U);
  // The field is cleared when appending starts, because new records go over the table that it
  // pointed to.
  EXPECT_EQ(Slice(ReadFile(path_), kIndexOffsetField, 4), Le32(0));
  // The P-frame is dropped, as after any open. The I-frame lands at 512 + 40 + 24 + 40 = 616,
  // where the table began.
  ASSERT_TRUE(Write({kP, 63 * kSecond, Noise(8)}) && Write({kI, 64 * kSecond, Noise(8)}));
  writer_.reset();
  const Blob bytes = ReadFile(path_);
  EXPECT_THAT(IndexedPositions(), ElementsAre(512, 552, 616));
  EXPECT_EQ(Slice(bytes, 0x48, 616 - 0x48), Slice(old, 0x48, 616 - 0x48));
  // No link leads back into the earlier session: the distance is the record's own position, as for
  // a first I-frame.
  EXPECT_EQ(Slice(bytes, 616 + 12, 4), Le32(616));
  // The new table starts at 616 + 40 = 656, and its first 48 bytes, the header and two entries,
  // equal the old ones.
  EXPECT_EQ(Slice(bytes, 656, 48), Slice(old, 616, 48));
}

TEST_F(Writer, ARecordingCutAtAnyByteKeepsItsWholeRecordsAndCanBeAppendedTo) {
  Frames frames = Clip(3, 2, 10);
  frames[5].payload = Framed({kI, 99, Noise(8)}) + Noise(20);  // must not come to light when its record is torn
  // A record of unknown type with a whole P-frame in its payload: it has to be passed over as one
  // piece, without that frame turning up.
  frames.insert(frames.begin() + 8, {0, 0, Framed({kP, 98, Noise(3)})});
  const Frame added{kI, 20 * kSecond, Noise(5)};

  for (const bool indexed : {false, true}) {
    const Recording recording(frames, indexed);
    for (size_t cut = 0; cut <= recording.bytes.size(); ++cut) {
      SCOPED_TRACE(cut);
      Frames whole;
      // The whole records are those before the first that ends beyond the cut. Padding isn't part
      // of the size, so a cut inside it still keeps the record.
      for (size_t i = 0; i < frames.size() && recording.positions[i] + Framed(frames[i]).size() <= cut; ++i) {
        whole.push_back(frames[i]);
      }
      // ReadAll leaves out frames of type 0, yet they keep their bytes and index entries, so
      // `whole` has to hold them.
      const auto known = [&] {
        Frames result = whole;
        std::erase_if(result, [](const Frame& frame) { return frame.type == 0; });
        return result;
      };
      WriteFile(path_, Slice(recording.bytes, 0, cut));
      ASSERT_EQ(ReadAll(path_), known());

      // A cut at 0 leaves nothing to resume, but the open must still count as a success.
      ASSERT_TRUE(writer_->OpenWriterEx(path_) && Write(added) && writer_->CloseWriter());
      whole.push_back(added);
      ASSERT_EQ(ReadAll(path_), known());
      // This recording is laid out without gaps, so equal positions prove that the added frame
      // starts right behind the last whole record, over any torn rest.
      const Recording expected(whole, true);
      std::vector<size_t> positions;
      for (size_t i = 0; i < whole.size(); ++i) {
        if (whole[i].type != kP && whole[i].type != kAudio) positions.push_back(expected.positions[i]);
      }
      ASSERT_EQ(IndexedPositions(), positions);
    }
  }
}

TEST_F(Writer, AppendingDestroysNoRecordOfADamagedFile) {
  Frames frames = Clip(3, 4, 50);
  std::erase_if(frames, [](const Frame& frame) { return frame.type == kUser; });
  const Recording closed(frames, true), open(frames, false);
  const auto with = [](Blob bytes, size_t position, uint32_t value) {
    Overwrite(&bytes, position, Le32(value));
    return bytes;
  };
  // The number is the frame that the damage costs, and 0 stands for none, as no case damages frame
  // 0. In the last case a false length spoils record 3, and the records behind it must still be
  // found.
  const std::pair<Blob, size_t> cases[] = {
      {open.bytes + Blob(100000), 0},
      {with(closed.bytes, kIndexOffsetField, 0), 0},  // death between the table and the head
      {with(closed.bytes, kIndexOffsetField, closed.positions[9]), 0},
      {with(closed.bytes, kDataOffsetField, 0x7FFFFFFF), 0},
      {with(closed.bytes, closed.end_of_records, 0), 0},
      {with(open.bytes, open.positions[3] + 4, 1000000), 3},
  };
  frames.push_back({kI, 20 * kSecond, Noise(5)});
  for (const auto& [bytes, damaged_frame] : cases) {
    WriteFile(path_, bytes);
    EXPECT_EQ(writer_->OpenWriterEx(path_), 800U);
    ASSERT_TRUE(Write(frames.back()) && writer_->CloseWriter());
    Frames expected = frames;
    if (damaged_frame) expected.erase(expected.begin() + damaged_frame);
    EXPECT_EQ(ReadAll(path_), expected);
    // The new record starts where the old records end, which is before the 100000 zero bytes in
    // the first case and over the table in the closed files.
    EXPECT_EQ(IndexedPositions().back(), open.bytes.size());
  }
}

TEST_F(Writer, TruncatesAFileThatItStartsOver) {
  for (const Blob& bytes : {Noise(9000), Recording({}, false).bytes + Noise(9000)}) {
    WriteFile(path_, bytes);
    ASSERT_EQ(writer_->OpenWriterEx(path_), 0U);
    ASSERT_TRUE(Write({kI, 1, Noise(13)}) && writer_->CloseWriter());
    // 512 for the head, 48 for the padded record and 28 for a table of one entry; any remaining
    // noise would show here.
    EXPECT_EQ(std::filesystem::file_size(path_), 588U);
    EXPECT_EQ(Slice(ReadFile(path_), 0xAC, 284), Blob(284));
  }
}

TEST_F(Writer, LosesNothingThatItReportedWrittenWhenItIsKilled) {
  // The mapping must be shared and exist before the fork, or the child would count in a copy that
  // the parent never sees.
  void* const shared = mmap(nullptr, 64, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  auto& reported = *new (shared) std::atomic<size_t>(0);
  const Frames frames = Clip(100, 10, 3000);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    writer_->OpenWriter(path_);
    // The count rises only after Write has returned, so it can't run ahead of the writer's own
    // reports.
    for (const Frame& frame : frames) reported += Write(frame);
    // The child waits for the kill with the recording unclosed, and _exit keeps it from running on
    // into the rest of the test.
    pause();
    _exit(0);
  }
  EXPECT_TRUE(Eventually([&] { return reported > 50; }));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);

  const Frames kept = ReadAll(path_);
  // The kill can fall between a write and its count, so the file may hold more frames than were
  // reported.
  ASSERT_GE(kept.size(), reported);
  EXPECT_EQ(kept, Frames(frames.begin(), frames.begin() + kept.size()));
}

TEST_F(Writer, ReportsAFullDiskAndLosesNothingThatItReportedWritten) {
  const Frames frames = Clip(3, 3, 150);
  // Steps of 13 bytes move the limit through different places of records that are aligned to 8.
  for (size_t room = 512; room < Recording(frames, true).bytes.size(); room += 13) {
    Frames written;
    bool closed;
    {
      const FullDisk disk(room);
      writer_->OpenWriter(path_);
      std::ranges::copy_if(frames, std::back_inserter(written), [&](const Frame& frame) { return Write(frame); });
      closed = writer_->CloseWriter();
    }
    ASSERT_EQ(ReadAll(path_), written) << room;
    // With nothing written there is no table to add and the close succeeds; otherwise records and
    // table must both fit.
    ASSERT_EQ(closed, written.empty() || Recording(written, true).bytes.size() <= room) << room;
    // A refused close leaves the records alone, without a piece of the table.
    ASSERT_EQ(std::filesystem::file_size(path_), Recording(written, closed && !written.empty()).bytes.size());
  }

  ASSERT_TRUE(writer_->OpenWriter(path_));
  bool head_written, opened;
  {
    const FullDisk disk(100);
    head_written = writer_->SetFileHead(Attributes(1));
    // OpenWriterEx is tried only when OpenWriter has failed, so `opened` stays false only if both
    // are refused.
    opened = writer_->OpenWriter(path_) || writer_->OpenWriterEx(path_);
  }
  EXPECT_FALSE(head_written);
  EXPECT_FALSE(opened);
}

// The disk refuses the index table at the close, and later takes it: what was written stays readable meanwhile, and the
// close that goes on then leaves the file that a close at once would have left.
TEST_F(Writer, GoesOnWithACloseThatTheDiskRefusedOnceItTakesIt) {
  const Frames frames = Clip(3, 3, 150);
  ASSERT_TRUE(writer_->OpenWriter(path_));
  for (const Frame& frame : frames) ASSERT_TRUE(Write(frame));
  const auto records = std::filesystem::file_size(path_);
  {
    // The 8 bytes have room for the header of the table but for no entry.
    const FullDisk disk(records + 8);
    EXPECT_FALSE(writer_->CloseWriter());
    EXPECT_TRUE(writer_->IsCloseUnfinished());
    EXPECT_FALSE(Write(frames[0])) << "no frame goes behind the records of a close that goes on";
    EXPECT_FALSE(writer_->CloseWriter()) << "the disk refuses it again";
  }
  EXPECT_EQ(std::filesystem::file_size(path_), records);
  EXPECT_EQ(ReadAll(path_), frames);

  EXPECT_TRUE(writer_->CloseWriter());
  EXPECT_FALSE(writer_->IsCloseUnfinished());
  EXPECT_EQ(std::filesystem::file_size(path_), Recording(frames, true).bytes.size());
  EXPECT_FALSE(IndexedPositions().empty());
  EXPECT_EQ(ReadAll(path_), frames);
}

// Opened again or destroyed while its close can't be finished, a writer gives that close up and keeps the records.
TEST_F(Writer, GivesUpACloseThatTheDiskRefusesWhenItIsOpenedAgainOrDestroyed) {
  const Frames frames = Clip(3, 3, 150);
  // The destroyed case has to come last, since it leaves writer_ empty.
  for (const bool destroyed : {false, true}) {
    ASSERT_TRUE(writer_->OpenWriter(path_));
    for (const Frame& frame : frames) ASSERT_TRUE(Write(frame));
    const std::string other = dir_ / "other.h264";
    {
      // The limit applies to each file by itself, so the 512-byte head of the other file still
      // fits.
      const FullDisk disk(std::filesystem::file_size(path_) + 8);
      EXPECT_FALSE(writer_->CloseWriter());
      if (destroyed) {
        writer_.reset();
      } else {
        EXPECT_TRUE(writer_->OpenWriter(other));
        EXPECT_FALSE(writer_->IsCloseUnfinished()) << "the new file is open";
      }
    }
    EXPECT_EQ(ReadAll(path_), frames) << destroyed;
    if (!destroyed) {
      EXPECT_TRUE(writer_->CloseWriter());
    }
  }
}

TEST_F(Writer, RefusesFramesThatNoReaderCouldTake) {
  const Frames frames = {{kI, 1, Blob(kMaxFrameBytes, 1)}};
  ASSERT_TRUE(writer_->OpenWriter(path_) && Write(frames[0]));
  EXPECT_FALSE(Write({kP, 2, Blob(kMaxFrameBytes + 1)}));
  ASSERT_TRUE(writer_->CloseWriter());
  EXPECT_EQ(ReadAll(path_), frames);
}

TEST_F(Writer, StopsShortOf4GiBAndStillCloses) {
  // A sparse recording whose records begin 1024 bytes before the limit.
  constexpr uint64_t kStart = (uint64_t{1} << 32) - 1024;
  Blob head = Recording({}, false).bytes;
  // The field counts from the end of the 512-byte head, so this value puts the first record at
  // kStart.
  Overwrite(&head, kDataOffsetField, Le32(kStart - 512));
  const Frames frames = {{kI, 1, Noise(8)}, {kI, 2, Noise(896)}};
  File file = File::Open(path_, File::Mode::kReplace);
  ASSERT_TRUE(file.WriteAt(0, head) && file.WriteAt(kStart, Framed(frames[0])));

  ASSERT_TRUE(writer_->OpenWriterEx(path_));
  // Room for the table is kept: 40 for the first record, 936 for this one with its padding and 48
  // for two entries make 1024, which reaches 2^32 and is refused. With 896 bytes the file ends at
  // 40 + 928 + 48 = 1016.
  EXPECT_FALSE(Write({kI, 2, Noise(897)}));
  EXPECT_TRUE(Write(frames[1]));
  // Even an empty sound record takes 16 bytes, and 968 + 16 + 48 = 1032 is too much.
  EXPECT_FALSE(Write({kAudio, 3, {}}));
  ASSERT_TRUE(writer_->CloseWriter());
  EXPECT_EQ(file.Size(), kStart + 1016);
  EXPECT_EQ(ReadAll(path_), frames);

  // One that is beyond the limit already is left as it is.
  ASSERT_TRUE(file.WriteAt(0, head) && file.WriteAt(kStart + 968, Framed(frames[1])));
  EXPECT_FALSE(writer_->OpenWriterEx(path_));
  EXPECT_EQ(ReadAll(path_).size(), 3U);
}

// Frames wait while the first stamps settle the clock, and a picture whose stamp leaps ahead waits for the next, which
// tells a pause from a damaged stamp. Each call reports its own frame: a picture that holds nothing to write is refused
// at its call, wherever it stands; a frame that waited and then can't be written is a loss that the close reports.
TEST(Mp4RecordingWriter, GivesEachCallItsOwnResultAndTheCloseTheLossOfAFrameThatWaited) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint64_t, bool>> pictures;  // ms after the I-frame, and whether it is damaged
    std::vector<bool> written;                        // the result of each call
    // This includes the I-frame: four pictures, one of them damaged, give 1 + 3 = 4.
    size_t stored;                                    // pictures that the file holds
  };
  const Case cases[] = {
      {"a damaged one where it would wait, and the next agrees",
       {{40, false}, {2000, true}, {2040, false}, {2080, false}},
       {true, false, true, true},
       4},
      {"a damaged one where it would wait, and the next leaps too",
       {{40, false}, {2000, true}, {5000, false}, {5040, false}},
       {true, false, true, true},
       4},
      {"a damaged one at the close", {{40, false}, {2000, true}}, {true, false}, 2},
      {"a damaged one in its place", {{40, false}, {80, true}, {120, false}}, {true, false, true}, 3},
      {"a pause", {{40, false}, {2000, false}, {2040, false}}, {true, true, true}, 4},
  };
  const Blob damaged(200, 0x11);  // no start code
  for (const ClipCodec codec : {ClipCodec::kH264, ClipCodec::kH265}) {
    const VideoClip clip = MakeClip({.codec = codec, .frames = 5, .gop = 5});
    StreamAttr attr{};
    attr.magic = ZOVORURE_STREAM_ATTR_MAGIC;
    attr.video_codec = codec == ClipCodec::kH265 ? ZOVORURE_VIDEO_H265 : ZOVORURE_VIDEO_H264;
    const std::string name = codec == ClipCodec::kH265 ? "H.265: " : "H.264: ";
    for (const Case& c : cases) {
      const std::string what = name + c.name;
      const TempDir dir;
      const std::string path = dir / "a.mp4";
      const std::unique_ptr<CRecWriter> writer = CRecWriter::CreateRecWriter(path);
      ASSERT_TRUE(writer->OpenWriter(path));
      ASSERT_TRUE(writer->SetFileHead(BytesOf(attr)));
      ASSERT_TRUE(writer->WriteFrame(ZOVORURE_FRAME_I, kSecond, clip.frames[0].data, nullptr)) << what;
      std::vector<bool> written;
      for (size_t i = 0; i < c.pictures.size(); ++i) {
        const auto [ms, is_damaged] = c.pictures[i];
        // A damaged picture takes the place of one from the clip, so what follows may lack its
        // reference; the test counts samples and decodes none.
        const Bytes payload = is_damaged ? Bytes(damaged) : Bytes(clip.frames[i + 1].data);
        written.push_back(writer->WriteFrame(ZOVORURE_FRAME_P, kSecond + ms * 1000, payload, nullptr));
      }
      EXPECT_EQ(written, c.written) << what;
      EXPECT_TRUE(writer->CloseWriter()) << what << ": all that was lost was refused at its call";
      EXPECT_EQ(SamplesOf(path, 'v').size(), c.stored) << what;
    }

    // The first sound packets wait for the clock, so a damaged one among them is taken at its call and lost later.
    const TempDir dir;
    const std::string path = dir / "a.mp4";
    const std::unique_ptr<CRecWriter> writer = CRecWriter::CreateRecWriter(path);
    ASSERT_TRUE(writer->OpenWriter(path));
    StreamAttr with_sound = attr;
    with_sound.audio_codec = ZOVORURE_AUDIO_G711A;
    ASSERT_TRUE(writer->SetFileHead(BytesOf(with_sound)));
    const Blob sound(320, 0xD5);  // 40 ms of A-law silence
    for (size_t i = 0; i < clip.frames.size(); ++i) {
      const uint64_t stamp = kSecond + i * 40'000;
      ASSERT_TRUE(
          writer->WriteFrame(i == 0 ? ZOVORURE_FRAME_I : ZOVORURE_FRAME_P, stamp, clip.frames[i].data, nullptr));
      const Blob one_byte(1, 0x21);
      // The one-byte packet gets true like the others, because it is judged only after its wait;
      // the close has to report it.
      EXPECT_TRUE(writer->WriteFrame(ZOVORURE_FRAME_AUDIO, stamp, i == 1 ? Bytes(one_byte) : Bytes(sound), nullptr))
          << name << "sound " << i;
    }
    EXPECT_FALSE(writer->CloseWriter()) << name << "a damaged packet that waited is lost";
    EXPECT_EQ(SamplesOf(path, 'v').size(), clip.frames.size()) << name;
  }
}

}  // namespace
}  // namespace davoravevor::test
