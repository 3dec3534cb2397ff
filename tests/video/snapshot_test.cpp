/*
 * Saves decoded pictures as BMP and JPEG files and has ffmpeg read them back for comparison. The
 * fixture decodes a single I-frame and keeps its stream, so the same picture can be had by both
 * ways. The other tests make saving fail before or during writing and check what is left on the
 * disk.
 */
#include "video/snapshot.h"

#include <gmock/gmock.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <numeric>

#include "support/failing_allocations.h"
#include "support/files.h"
#include "support/process.h"
#include "video/decoder_rig.h"

namespace davoravevor::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// Brings images and streams alike to rows of 24-bit BGR without padding, so that they can be
// compared byte by byte.
std::string BgrOf(const std::string& path) {
  return OutputOf({"ffmpeg", "-v", "error", "-i", path, "-sws_flags", "neighbor+accurate_rnd+full_chroma_int",
                   "-pix_fmt", "bgr24", "-f", "rawvideo", "-"});
}

double MeanDifference(const std::string& first, const std::string& second) {
  // The largest difference possible, so unequal sizes miss every limit. Two empty strings give 0.0
  // / 0, which is NaN and passes no EXPECT_LT either.
  if (first.size() != second.size()) return 255;
  // Taking the chars as uint8_t keeps 0xFF and 0 apart by 255 instead of 1.
  const auto difference = [](uint8_t a, uint8_t b) { return std::abs(a - b); };
  return std::inner_product(first.begin(), first.end(), second.begin(), 0.0, std::plus(), difference) / first.size();
}

class Snapshot : public testing::Test {
 protected:
  // From a stream that reorders, so the picture has to be drained.
  void Decode(int width, int height) {
    const VideoClip clip = MakeClip({.width = width, .height = height, .frames = 4, .b_frames = 2});
    WriteFile(dir_ / "frame.h264", clip.frames[0].data);
    ASSERT_TRUE(decoder_.DecodeIFrame(clip.frames[0].data));
  }

  // JPEG is tried only if BMP fails, so false means that both failed.
  bool SavesAny(const std::string& path) {
    return decoder_.CaptureBMP(path.c_str()) || decoder_.CaptureJPEG(path.c_str());
  }

  const TempDir dir_;
  CVDECH264 decoder_;
};

TEST_F(Snapshot, IsThePictureAsBmpOrJpeg) {
  Decode(360, 288);  // its stride is wider
  const std::string bmp = dir_ / "a.bmp", jpeg = dir_ / "a.jpg";
  // Longer than the 311094 bytes to come, so a file that isn't cut first would show in the size
  // below.
  WriteFile(bmp, std::string(400000, 'x'));
  ASSERT_TRUE(decoder_.CaptureBMP(bmp.c_str()));
  ASSERT_TRUE(decoder_.CaptureJPEG(jpeg.c_str()));

  const std::string expected = BgrOf(dir_ / "frame.h264");
  EXPECT_LT(MeanDifference(BgrOf(bmp), expected), 1);
  EXPECT_LT(MeanDifference(BgrOf(jpeg), expected), 3);

  const std::vector<uint8_t> file = ReadFile(bmp);
  EXPECT_EQ(file.size(), 54 + 360 * 288 * 3);
  EXPECT_THAT((Load<std::array<uint32_t, 13>>(file, 2)),
              testing::ElementsAre(file.size(), 0, 54, 40, 360, 288, 24 << 16 | 1, 0, 0, 0, 0, 0, 0));
  EXPECT_THAT(ReadTextFile(jpeg), HasSubstr("TooJpeg example image"));
  EXPECT_EQ(OutputOf({"ffprobe", "-v", "error", "-show_entries", "stream=profile,pix_fmt", "-of", "csv=p=0", jpeg}),
            "Baseline,yuvj444p\n");
}

TEST_F(Snapshot, PadsBmpRowsOfAnyWidth) {
  // Rows of 15 bytes are padded to 16. The samples run from 1 to 45, so a padding zero can't pass
  // for one.
  std::vector<uint8_t> pixels(5 * 3 * 3);
  std::iota(pixels.begin(), pixels.end(), 1);
  const std::string expected(pixels.begin(), pixels.end()), path = dir_ / "a.bmp";
  ASSERT_TRUE(WriteBmpFile(path.c_str(), {pixels, {5, 3}}));
  EXPECT_EQ(fs::file_size(path), 54 + 16 * 3);
  EXPECT_EQ(BgrOf(path), expected);
}

TEST_F(Snapshot, ThatCannotBeginTouchesNoFile) {
  const std::string path = dir_ / "earlier";
  WriteFile(path, "earlier");
  EXPECT_FALSE(SavesAny(path));
  // This picture decodes, yet no snapshot is made of it.
  Decode(96, 96);
  EXPECT_FALSE(SavesAny(path));
  Decode(100, 100);
  EXPECT_FALSE(SavesAny(dir_ / "missing/a"));
  EXPECT_FALSE(decoder_.CaptureBMP(nullptr));
  {
    // As many bytes as the picture has in 24-bit colour. The block ends before the file is read
    // back.
    const FailingAllocations no_memory(100 * 100 * 3);
    EXPECT_FALSE(SavesAny(path));
  }
  EXPECT_EQ(ReadTextFile(path), "earlier");
}

TEST_F(Snapshot, ThatCannotBeWrittenWholeFailsAndIsRemoved) {
  Decode(320, 240);
  const std::string path = dir_ / "a";
  // Going over the file size limit raises this signal, which would end the process. Ignored, it
  // lets the write fail with an error instead.
  std::signal(SIGXFSZ, SIG_IGN);
  for (const auto capture : {&CVDEC::CaptureBMP, &CVDEC::CaptureJPEG}) {
    ASSERT_TRUE((decoder_.*capture)(path.c_str()));
    rlimit before;
    getrlimit(RLIMIT_FSIZE, &before);
    // Both limits are worked out before the first round, which is expected to remove the file.
    for (const rlim_t room : {rlim_t{fs::file_size(path) - 1}, rlim_t{100}}) {  // the first fails only on closing
      const rlimit limit = {room, before.rlim_max};
      setrlimit(RLIMIT_FSIZE, &limit);
      const bool saved = (decoder_.*capture)(path.c_str());
      // Lifted before any check, since a failing one may have to write its output to a file.
      setrlimit(RLIMIT_FSIZE, &before);
      EXPECT_FALSE(saved);
      EXPECT_FALSE(fs::exists(path));
    }
  }

  fs::create_symlink("/dev/full", path);
  EXPECT_FALSE(SavesAny(path));
  // Writing to /dev/full fails for lack of space, but what isn't a regular file must stay. The
  // check follows the link, so it also shows that the link is still there.
  EXPECT_TRUE(fs::is_character_file(path));
}

TEST_F(Snapshot, TooWideForJpegFailsWithoutEndingTheProcess) {
  std::vector<uint8_t> pixels(70000 * 3);
  // JPEG stores a width in 16 bits, so 65535 is the most it can hold.
  EXPECT_FALSE(WriteJpegFile((dir_ / "a").c_str(), {pixels, {70000, 1}}));
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

}  // namespace
}  // namespace davoravevor::test
