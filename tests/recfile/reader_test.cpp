/*
 * Writes recordings to a temporary directory, opens them with CRecFile and checks reading,
 * stepping between I-frames, seeking and the file information. Most tests build their bytes with
 * Recording, overwrite single fields to damage them, and compare what the reader gives with the
 * frames that should remain. The AnyReader tests run once with an index and once without, and
 * differ only where the total time or the end of a seek depends on it. Reads, steps and seeks
 * share one current place in the file, so the order of calls within a test matters.
 */
#include <gmock/gmock.h>

#include <random>

#include "recfile/file_h264.h"
#include "recfile/rec_writer.h"
#include "recordings.h"
#include "support/files.h"

namespace davoravevor::test {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::Ge;
using testing::Le;

// No frame becomes nullopt, so a missing frame fails a comparison instead of being dereferenced.
std::optional<uint64_t> StampOf(const RecFramePtr& frame) {
  return frame ? std::optional(frame->stamp) : std::nullopt;
}

Frames IFramesOf(Frames frames) {
  std::erase_if(frames, [](const Frame& frame) { return frame.type != kI; });
  return frames;
}

class Reader : public testing::Test {
 protected:
  bool Open(const Blob& bytes, const char* name = "recording.h264") {
    WriteFile(dir_ / name, bytes);
    // Null if the file is refused, which also drops the reader of an earlier Open.
    reader_ = CRecFile::CreateRecFile(dir_ / name);
    return reader_ != nullptr;
  }

  // Reads to the end, then steps back to the first I-frame and forward to the last.
  void ExpectReadsAndSteps(const Frames& frames) {
    // Needs at least one I-frame. The steps back start from the end where ReadAll leaves the
    // reader.
    ASSERT_TRUE(reader_->Rewind());
    ASSERT_EQ(ReadAll(*reader_), frames);
    const Frames keys = IFramesOf(frames);
    // The steps back end on the first I-frame, so NextIFrame gives the second one first; forth
    // therefore begins with the first already in it.
    Frames back, forth = {keys.front()};
    while (const auto frame = reader_->PrevIFrame()) back.insert(back.begin(), ToFrame(*frame));
    while (const auto frame = reader_->NextIFrame()) forth.push_back(ToFrame(*frame));
    EXPECT_EQ(back, keys);
    EXPECT_EQ(forth, keys);
  }

  // Declared before reader_, so the reader is destroyed while the directory still exists.
  TempDir dir_;
  std::unique_ptr<CRecFile> reader_;
};

// With and without an index.
class AnyReader : public Reader, public testing::WithParamInterface<bool> {
 protected:
  using Reader::Open;
  bool Open(const Frames& frames) { return Open(Recording(frames, GetParam()).bytes); }
};
INSTANTIATE_TEST_SUITE_P(, AnyReader, testing::Bool(),
                         [](const auto& test) { return test.param ? "Indexed" : "NeverClosed"; });

TEST_P(AnyReader, ReadsAndStepsThroughFramesOfEverySize) {
  for (const size_t picture_bytes : {0, 30, 5000, 200000}) {
    const Frames frames = Clip(4, 3, picture_bytes);
    ASSERT_TRUE(Open(frames));
    ExpectReadsAndSteps(frames);
    // Clip(4, 3) has 12 pictures 0.1 s apart. With an index the total runs to the last I-frame, 9
    // * 100 ms; without one, to the last picture, 11 * 100 ms.
    EXPECT_EQ(reader_->GetFileInfo().nTotalMinSecond, GetParam() ? 900U : 1100U);
  }
}

TEST_P(AnyReader, TakesTheLargestRecordAndPassesOverDamage) {
  Frames frames = Clip(4, 3, 100);
  // A group here has 7 records, so this is the second I-frame, at exactly the largest size
  // allowed.
  frames[7].payload.resize(kMaxFrameBytes, 0xEE);
  frames[8].payload = Noise(1200);
  Recording recording(frames, GetParam());
  Overwrite(&recording.bytes, recording.positions[17] + 4, Le32(kMaxFrameBytes + 1));
  Overwrite(&recording.bytes, recording.positions[19] + 4, Le32(kMaxFrameBytes));  // beyond the file
  Overwrite(&recording.bytes, recording.positions[15], Noise(8));                  // just behind an I-frame
  // From the back, so that each removal leaves the smaller indexes valid.
  for (const int lost : {19, 17, 15}) frames.erase(frames.begin() + lost);
  ASSERT_TRUE(Open(recording.bytes));
  ExpectReadsAndSteps(frames);
}

TEST_P(AnyReader, TakesNoPayloadForARecord) {
  Frames frames = Clip(5, 4, 20000);
  // A complete record inside a payload. Taken for a real one, it would add a frame and move the
  // end of the recording to 999 s.
  const Blob false_record = Framed({kI, 999 * kSecond, Noise(16)});
  for (Frame& frame : frames) frame.payload = frame.payload + false_record + Noise(9);
  Frames written = frames;
  // Records of these two types are passed over whole: neither they nor the false records within
  // them may come out.
  written.insert(written.begin() + 5, {{0, 0, false_record}, {0x63643800, 0, false_record}});
  ASSERT_TRUE(Open(written));
  ExpectReadsAndSteps(frames);
  EXPECT_LT(reader_->GetFileInfo().u64FileEndPts, 12 * kSecond);
}

TEST_P(AnyReader, StepsCountFromTheCurrentFrame) {
  ASSERT_TRUE(Open(Clip(8, 20, 100)));  // I-frames at 10, 12, ... 24 s
  EXPECT_FALSE(reader_->PrevIFrame());
  EXPECT_EQ(StampOf(reader_->NextIFrame()), 10 * kSecond);
  EXPECT_FALSE(reader_->PrevIFrame());
  EXPECT_EQ(StampOf(reader_->NextIFrame()), 12 * kSecond);
  EXPECT_EQ(StampOf(reader_->NextIFrame()), 14 * kSecond);
  EXPECT_EQ(StampOf(reader_->PrevIFrame()), 12 * kSecond);
  EXPECT_EQ(StampOf(reader_->ReadFrame()), 12 * kSecond + 1);
  // The sound just read does not count as a place to step from: the step starts at the I-frame of
  // 12 s and gives 10 s. From the P-frame at 18.1 s below, a step back gives that group's own
  // I-frame, 18 s.
  EXPECT_EQ(StampOf(reader_->PrevIFrame()), 10 * kSecond);

  // Times count from the first stamp, so 8000 ms after 10 s is the I-frame at 18 s.
  ASSERT_TRUE(reader_->Seek(8000));
  const uint64_t key = reader_->ReadFrame()->position;
  const uint64_t sound = reader_->ReadFrame()->position;
  reader_->ReadFrame();
  const uint64_t picture = reader_->ReadFrame()->position;
  EXPECT_EQ(StampOf(reader_->NextIFrame()), 20 * kSecond);

  ASSERT_TRUE(reader_->SetCurrentFrame(picture));
  EXPECT_EQ(StampOf(reader_->PrevIFrame()), 18 * kSecond);
  ASSERT_TRUE(reader_->SetCurrentFrame(key));
  EXPECT_EQ(StampOf(reader_->PrevIFrame()), 16 * kSecond);
  ASSERT_TRUE(reader_->SetCurrentFrame(key));
  EXPECT_EQ(StampOf(reader_->NextIFrame()), 20 * kSecond);

  // Neither failures nor a look-up move the reader.
  ASSERT_TRUE(reader_->SetCurrentFrame(picture));
  // Sound, a byte within a record, the file's head and a place beyond the end are no pictures to
  // stand on.
  for (const uint64_t position : {sound, key + 1, uint64_t{0}, UINT64_MAX}) {
    EXPECT_FALSE(reader_->SetCurrentFrame(position));
  }
  // The last picture is 15900 ms in, so 15901 is the first time past the end.
  for (const int32_t ms : {-1, 15901, INT32_MAX, INT32_MIN}) EXPECT_FALSE(reader_->Seek(ms));
  EXPECT_EQ(reader_->GetTimeOffset(0), 512U);
  // The picture set above counts as already read, so the sound behind it comes next.
  EXPECT_EQ(StampOf(reader_->ReadFrame()), 18100001U);
  while (reader_->NextIFrame()) continue;
  // The step that failed left the reader at the last I-frame, not at the end of the file.
  EXPECT_EQ(StampOf(reader_->ReadFrame()), 24 * kSecond + 1);

  reader_->CloseFile();
  EXPECT_FALSE(reader_->Rewind() || reader_->ReadFrame() || reader_->NextIFrame() || reader_->PrevIFrame() ||
               reader_->Seek(0) || reader_->SetCurrentFrame(key));
}

TEST_P(AnyReader, SeeksToAnIFrameNearTheTimeThroughGapsAndChangesOfRate) {
  Frames frames = Clip(60, 30, 200);  // an I-frame every 3 s
  for (Frame& frame : frames) {
    // Large pictures early on and a jump of 3000 s later keep a place in the file from being
    // proportional to its time.
    if (frame.type == kP && frame.stamp < 30 * kSecond) frame.payload = Noise(9000);
    if (frame.stamp >= 100 * kSecond) frame.stamp += 3000 * kSecond;
  }
  ASSERT_TRUE(Open(frames));
  const Frames keys = IFramesOf(frames);

  std::mt19937 random(1);
  for (int round = 0; round < 400; ++round) {
    const size_t group = random() % (keys.size() - 2);
    const uint64_t before = keys[group].stamp, after = keys[group + 1].stamp;
    // Every fourth round aims exactly at an I-frame. The others round down to whole milliseconds,
    // the unit Seek takes.
    const uint64_t target = before + (round % 4 ? random() % (after - before) / 1000 * 1000 : 0);
    reader_->PrevIFrame();  // an earlier step must not matter
    ASSERT_TRUE(reader_->Seek((target - 10 * kSecond) / 1000));
    const auto frame = reader_->ReadFrame();
    ASSERT_EQ(frame->type, kI);
    // An I-frame up to 1 s after the target will do as well. With I-frames 3 s apart, a target 2.5
    // s into a group may land on the next one.
    ASSERT_THAT(frame->stamp, AllOf(Ge(before), Le(target + kSecond)));
    ASSERT_EQ(reader_->GetTimeOffset((target - 10 * kSecond) / 1000), frame->position);
  }

  ASSERT_TRUE(reader_->Seek(reader_->GetFileInfo().nTotalMinSecond));
  // With an index, seeking to the total ends one I-frame before the last.
  EXPECT_EQ(StampOf(reader_->ReadFrame()), keys[keys.size() - (GetParam() ? 2 : 1)].stamp);
}

TEST_P(AnyReader, StillReadsARecordingWhoseClockWentBack) {
  const Frames frames = {{kI, 9 * kSecond, Noise(5)}, {kI, 2 * kSecond, Noise(6)}};
  ASSERT_TRUE(Open(frames));
  // The end lies before the beginning, 2 s against 9 s, and the total must be 0 rather than wrap
  // around.
  EXPECT_EQ(reader_->GetFileInfo().nTotalMinSecond, 0U);
  EXPECT_FALSE(reader_->Seek(1));
  EXPECT_TRUE(reader_->Seek(0));
  EXPECT_EQ(ReadAll(*reader_), frames);
}

TEST_P(AnyReader, SurvivesRandomDamage) {
  const Recording recording(Clip(12, 5, 900), GetParam());
  std::mt19937 random(1);
  for (int round = 0; round < 300; ++round) {
    Blob bytes = recording.bytes;
    for (int i = 0; i < 12; ++i) {
      // Hits one of the first six words from a record's start, one of the last hundred words of
      // the file, or one of eight words in the head.
      const size_t places[] = {recording.positions[random() % recording.positions.size()] + random() % 6 * 4,
                               bytes.size() - 4 - random() % 100 * 4, kIndexOffsetField + random() % 8 * 4};
      const uint64_t values[] = {random(), random() % bytes.size(), 0, 0xFFFFFFFF, kI, 0x08070621};
      Overwrite(&bytes, places[random() % 3], Le32(values[random() % 6]));
    }
    if (Open(bytes)) {
      // A record's head alone takes 16 bytes, so more frames than this would mean that some bytes
      // were read twice.
      EXPECT_LE(ReadAll(*reader_).size(), bytes.size() / 16);
      // Each step back must land strictly earlier, or damaged offsets could keep the loop going
      // forever.
      uint64_t position = bytes.size();
      while (const auto frame = reader_->PrevIFrame())
        ASSERT_GT(std::exchange(position, frame->position), frame->position);
      for (int i = 0; i < 5; ++i) {
        // Adding 1 in 64 bits keeps the divisor from becoming 0 even for the largest total.
        if (!reader_->Seek(random() % (reader_->GetFileInfo().nTotalMinSecond + uint64_t{1}))) continue;
        ASSERT_EQ(reader_->ReadFrame()->type, kI);
      }
    }
    // A writer must also be able to open the damaged file. The next round writes it anew, so
    // nothing carries over.
    EXPECT_TRUE(CRecWriter::CreateRecWriter("")->OpenWriterEx(dir_ / "recording.h264"));
  }
}

TEST_F(Reader, DoesWithoutAnIndexOrOffsetsThatAreWrong) {
  const Frames frames = Clip(6, 20, 50);
  const Recording sound(frames, true);
  const size_t table = sound.end_of_records;
  // The position field of a group's I-frame; for group 2 it is 8 + 80 + 4 = 92 bytes into the
  // table.
  const auto entry_position = [&](size_t group) { return table + 8 + 2 * group * 20 + 4; };
  const std::pair<size_t, uint32_t> faults[] = {
      {kIndexOffsetField, 0},
      {kIndexOffsetField, 8},
      {kIndexOffsetField, 0xFFFFFFFF},
      {kIndexOffsetField, sound.positions[50]},
      {kIndexOffsetField, sound.positions[50] + 20},
      {kDataOffsetField, 0xFFFFFF00},
      {table, 0x11111111},
      {entry_position(0), 0},
      {entry_position(2), 0xFFFFFFF0},
      {entry_position(2), sound.positions[2 * 41 + 3]},  // a P-frame
      {entry_position(5), table - 1},
  };
  // Each fault goes into a fresh copy, and reading, stepping and seeking must give the same as
  // with a good index.
  for (const auto& [position, value] : faults) {
    SCOPED_TRACE(testing::Message() << value << " at " << position);
    Blob bytes = sound.bytes;
    Overwrite(&bytes, position, Le32(value));
    ASSERT_TRUE(Open(bytes));
    ASSERT_TRUE(reader_->Seek(4000));
    EXPECT_EQ(StampOf(reader_->ReadFrame()), 14 * kSecond);
    ExpectReadsAndSteps(frames);
  }

  // Cuts the table short at the end of the file.
  ASSERT_TRUE(Open(Blob(sound.bytes.begin(), sound.bytes.end() - 90)));
  ExpectReadsAndSteps(frames);
}

TEST_F(Reader, TakesItsInformationFromTheHead) {
  Blob bytes = Recording({{0x63643230, 5, Noise(3)}, {kI | 0x30, 7, Noise(3)}}, false).bytes;
  Overwrite(&bytes, 4, Le32(9));
  Overwrite(&bytes, 0xAC, Le32(0) + Le32(4) + Le32(17));
  Overwrite(&bytes, kDataOffsetField, Le32(40));
  // A valid record at byte 512 that must not be read, since the data offset set above makes the
  // records begin behind it.
  const Blob skipped = Framed({kI, 1, Noise(8)});
  bytes.insert(bytes.begin() + 512, skipped.begin(), skipped.end());
  ASSERT_TRUE(Open(bytes));
  // The reader gives plain types: 0x63643230 comes out as kAudio and kI | 0x30 as kI.
  EXPECT_THAT(ReadAll(*reader_), ElementsAre(Frame{kAudio, 5, Noise(3)}, Frame{kI, 7, Noise(3)}));
  // The beginning is the first record's stamp, even when that record is sound.
  EXPECT_EQ(reader_->GetFileInfo().u64FileBegPts, 5U);
  EXPECT_EQ(reader_->GetFileInfo().audio_codec, 17U);
  EXPECT_FALSE(reader_->GetFileInfo().stream_attr);

  Overwrite(&bytes, 0xAC, Le32(0x40000001));
  ASSERT_TRUE(Open(bytes));
  EXPECT_EQ(reader_->GetFileInfo().stream_attr.value().video_codec, 4U);

  bytes[3] ^= 0x80;
  EXPECT_FALSE(Open(bytes));
  // Sound without an I-frame is not accepted as a recording.
  EXPECT_FALSE(Open(Recording({{kAudio, 1, Noise(99)}}, false).bytes));
  EXPECT_FALSE(CRecFile::CreateRecFile(dir_ / "missing"));
  EXPECT_FALSE(CRecFile::CreateRecFile(dir_.path()));
}

TEST_F(Reader, LendsFiveFramesAndLosesNoneWhenAllAreOut) {
  const Frames frames = Clip(1, 5, 10000);
  ASSERT_TRUE(Open(Recording(frames, true).bytes));
  std::vector<RecFramePtr> lent;
  while (auto frame = reader_->ReadFrame()) lent.push_back(std::move(frame));
  ASSERT_EQ(lent.size(), 5U);
  EXPECT_EQ(lent[0]->capacity, 31024U);
  EXPECT_EQ(ToFrame(*lent[0]), frames[0]);
  // One frame given back is enough to go on, and reading resumes with the sixth, which the refused
  // read did not skip.
  lent.pop_back();
  EXPECT_EQ(ReadAll(*reader_), Frames(frames.begin() + 5, frames.end()));
}

TEST_F(Reader, FollowsARecordingThatIsStillBeingWritten) {
  const Frames frames = Clip(2, 2, 100);
  const Recording recording(frames, true);
  // Ends 50 bytes into the fourth record, so only three can be read until the file grows.
  Blob front(recording.bytes.begin(), recording.bytes.begin() + recording.positions[3] + 50);
  Overwrite(&front, kIndexOffsetField, Le32(0));
  ASSERT_TRUE(Open(front));
  EXPECT_EQ(ReadAll(*reader_).size(), 3U);
  WriteFile(dir_ / "recording.h264", recording.bytes);
  EXPECT_EQ(ReadAll(*reader_), Frames(frames.begin() + 3, frames.end()));
}

TEST_F(Reader, ReadsMpgRecordingsFromByte512) {
  const Frames frames = Clip(40, 10, 300);
  // The I-frame of 9 s starts at byte 57, before byte 512: it is never read as a frame, yet its
  // stamp sets the beginning.
  Blob bytes = Framed({kUser, 0, Noise(41)}) + Framed({kI, 9 * kSecond, Noise(600)});
  Blob table = Le32(0x08070620) + Le32(0);
  for (const Frame& frame : frames) {
    // The size before the frame is appended is the frame's position. The first entry gets 64
    // instead, a wrong place that must do no harm.
    if (frame.type == kI) table = table + Le32(kI) + Le32(table.size() == 8 ? 64 : bytes.size()) + Le64(frame.stamp);
    bytes = std::move(bytes) + Framed(frame);
  }
  bytes = bytes + table;

  // Only the extension .mpg is taken, in either case.
  for (const char* name : {"a.mpgx", "a.h264", "mpg"}) EXPECT_FALSE(Open(bytes, name));
  ASSERT_TRUE(Open(bytes, "a.MPG"));
  const RecFileInfo& info = reader_->GetFileInfo();
  EXPECT_EQ(info.u64FileBegPts, 9 * kSecond);
  // 40 groups of 10 pictures end at 49.9 s, which is 40.9 s after 9 s.
  EXPECT_EQ(info.nTotalMinSecond, 40900U);
  EXPECT_EQ(info.audio_codec, 1U);
  EXPECT_EQ(info.begin_time.wMonth, 0);
  ExpectReadsAndSteps(frames);
  ASSERT_TRUE(reader_->Seek(21000));
  EXPECT_EQ(StampOf(reader_->ReadFrame()), 30 * kSecond);

  const Blob user = Framed({kUser, 0, Noise(4)});
  EXPECT_TRUE(Open(user + bytes, "a.mpg"));
  // The file already begins with one user record, and one more is accepted. Two more, a stray
  // byte, a longer user record or an impossible length are not.
  for (const Blob& front : {user + user, Blob(1), Framed({kUser, 0, Noise(160)}), Le32(kUser) + Le64(0xFFFFFFF0)}) {
    EXPECT_FALSE(Open(front + bytes, "a.mpg"));
  }
}

TEST_F(Reader, FindsAHeadInABuffer) {
  // A value none of the checks expects, so a call that left it unset would show.
  size_t rest = 99;
  EXPECT_EQ(CFileH264::FindFrameInBuffer(Le64(kI | 1) + Le64(kP), &rest), 8U);
  EXPECT_FALSE(CFileH264::FindFrameInBuffer(Blob(20), &rest));
  EXPECT_EQ(rest, 11U);
  EXPECT_FALSE(CFileH264::FindFrameInBuffer(Le64(kP), &rest));
  EXPECT_EQ(rest, 0U);
}

}  // namespace
}  // namespace davoravevor::test
