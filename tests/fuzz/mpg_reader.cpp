// The reader of ".mpg" recordings. recording.h describes the input.

#include "fuzz/recording.h"
#include "recfile/rec_format.h"
#include "support/files.h"

namespace davoravevor::test {

void Fuzz(FuzzInput input) {
  const auto plan = input.Take<ReaderPlan>();
  const Buffer file = Stretch(input.TakeRest(), plan);
  const std::string path = ScratchPath("recording.mpg");
  // Both checks below open the path, and compare what they read with the same bytes in memory.
  WriteFile(path, file);
  CheckSteps(path, file, plan);
  ReadAllFrames(path, file);
}

std::vector<Seed> MakeSeeds() {
  Seed file;
  file.AddValue(StreamFrameHead{kStoredUserData, 3, 0}).AddText("gps");
  file.AddValue(VideoFrameHead{.type = kClassIFrame, .length = 500, .stamp = 500'000}).Add(Buffer(500, 0xEE));
  // Taken before AddRecords appends, so it is the offset where those records start. The index
  // entry and the stretched piece both use it.
  const auto first = static_cast<uint16_t>(file.bytes.size());
  AddRecords(&file);
  file.AddValue(RecIndexHead{kVarnokIndexMagic}).AddValue(VarnokIndexEntry{kClassIFrame, first, 1'000'000});

  // 300 repeats of 256 bytes make 76,800 bytes from a small seed.
  const ReaderPlan stretch = {.piece_offset = first, .piece_length = 256, .repeats = 300};
  return {Seed().AddValue(ReaderPlan()).Add(file.bytes), Seed().AddValue(stretch).Add(file.bytes)};
}

}  // namespace davoravevor::test
