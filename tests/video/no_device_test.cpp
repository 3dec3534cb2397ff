/*
 * Decodes clips where no D3D9 device can be set up and compares the pictures with the reference
 * ones. A rig with a window address makes the decoder try the device, FFmpegLog catches what the
 * attempt says, and the second test checks that nothing reaches stdout or stderr.
 */
#include <gmock/gmock.h>

#include <filesystem>

#include "platform/shared_library.h"
#include "video/decoder_rig.h"
#include "video/ffmpeg_log.h"

namespace davoravevor::test {
namespace {

const std::atomic<HWND> kWindow = 0x200001;

TEST(NoDevice, SetUpFailsOnceAndEveryPictureComesFromSoftware) {
  // After a delimiter the size isn't found before decoding, and with B-frames the I-frame gives no picture at once.
  const ClipOptions cases[] = {{}, {.codec = ClipCodec::kH265}, {.b_frames = 2, .encoder_params = "aud=1"}};
  FFmpegLog log;
  for (const ClipOptions& options : cases) {
    const VideoClip clip = MakeClip(options);
    DecoderRig rig(options.codec == ClipCodec::kH265 ? ZOVORURE_VIDEO_H265 : ZOVORURE_VIDEO_H264, &kWindow);
    rig.DecodeAll(clip);
    // Take also empties the log, so each codec starts afresh. Comparing the whole text proves a
    // single attempt, however many frames were decoded.
    EXPECT_EQ(log.Take(), "Failed to load D3D9 library\n");
    EXPECT_FALSE(rig.decoder->IsDxva2());
    EXPECT_FALSE(rig.decoder->ShowOSDText(0, "text", 0, 0, 0, 0));
    EXPECT_EQ(HashesOf(rig.pictures), HashesOf(ReferencePictures(clip)));
    EXPECT_THAT(rig.sizes, testing::ElementsAre(Size{320, 240}));
  }
}

TEST(NoDevice, NothingIsPrintedAndNothingLoadedFromTheWorkingFolder) {
  const VideoClip clip = MakeClip({.frames = 1});
  std::filesystem::current_path(std::filesystem::read_symlink("/proc/self/exe").parent_path() / "dxva2");
  // Checked first, so that the failure to open it can't come from a missing file.
  ASSERT_TRUE(std::filesystem::exists(kVideoDeviceModule));
  EXPECT_FALSE(SharedLibrary().Open(std::string("./") + kVideoDeviceModule));

  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  DecoderRig rig(ZOVORURE_VIDEO_H264, &kWindow);
  rig.DecodeAll(clip);
  EXPECT_EQ(testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(rig.decoder->IsDxva2());
}

}  // namespace
}  // namespace davoravevor::test
