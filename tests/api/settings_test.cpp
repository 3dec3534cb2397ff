/*
 * Checks settings that belong to the whole library rather than to one player, each by its effect:
 * on the sound heard, the log written, the pictures shown or the decoder chosen. A setting
 * outlasts the call that makes it, so the order of the cases within a test matters, and the device
 * test starts a new process for each value.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "api/player_host.h"
#include "davoravevor/davoravevor.h"
#include "support/files.h"
#include "support/process.h"
#include "support/sound_rig.h"
#include "support/x_server.h"

namespace davoravevor::test {
namespace {

using testing::AllOf;
using testing::Each;
using testing::HasSubstr;
using testing::Not;
using testing::SizeIs;

TEST(Settings, TheAudioGainIsLimitedAndScalesAPlayerWithoutAGainOfItsOwn) {
  SoundRig rig;
  ZOVORURE_AudioPlayer* player = nullptr;
  ASSERT_EQ(ZOVORURE_OpenAudioPlayer(&player), 0);
  ZOVORURE_SetPureAudioMode(player);
  const AudioHead head = {1, 0x6000, ZOVORURE_AUDIO_PCM_8000, 104, 0, 0, {}};
  ZOVORURE_InputAudioHead(player, &head, sizeof head);

  const Pcm sound(4000, 1000);
  // Samples of 1000 come out multiplied by the gain, which is held between 1 and 25: 0.5 leaves
  // them at 1000, and 30 gives 25000. NaN comes after 30 and must still give 25000.
  const std::pair<double, int> cases[] = {{2.0, 2000}, {0.5, 1000}, {30.0, 25000}, {NAN, 25000}};
  for (const auto& [gain, heard] : cases) {
    SCOPED_TRACE(gain);
    EXPECT_EQ(ZOVORURE_SetAudioGain(gain), 0);
    // Drops what the case before played, as Each would otherwise meet samples of the old gain.
    rig.Forget();
    ZOVORURE_InputAudioFrame(player, sound.data(), sound.size() * 2, 0);
    // Each also holds for an empty list, so silence has to be ruled out separately.
    EXPECT_THAT(rig.HeardToTheEnd(0.4), AllOf(Not(SizeIs(0)), Each(heard)));
  }
  EXPECT_EQ(ZOVORURE_CloseAudioPlayer(player), 0);
}

TEST(Settings, TheEchoCancellerParametersAreLogged) {
  const TempDir state;
  // Set before the first call that logs, so that the log lands in the temporary directory.
  setenv("XDG_STATE_HOME", state.path().c_str(), 1);
  uint64_t canceller = 0;
  // Opening without callbacks is refused with 1 but still logs the parameters in force: 0 and 109
  // until SetAecParam replaces them.
  EXPECT_EQ(ZOVORURE_OpenEchoCancellation(&canceller, nullptr, nullptr), 1);
  EXPECT_EQ(ZOVORURE_SetAecParam(5, 77), 0);
  EXPECT_EQ(ZOVORURE_OpenEchoCancellation(&canceller, nullptr, nullptr), 1);
  EXPECT_THAT(
      ReadTextFile(state / "davoravevor/davoravevor.log"),
      AllOf(HasSubstr("ZOVORURE_OpenEchoCancellation 0(109)\n"), HasSubstr("ZOVORURE_OpenEchoCancellation 5(77)\n")));
}

// A change of `use_hisilicon` alone makes a new decoder, which waits for an I-frame, only while the switch is on.
TEST(Settings, TheHiSiliconSwitchLetsAStreamAttrChangeTheDecoderInterface) {
  for (const auto& [on, shown] : {std::pair(0, Range(0, 9)), {1, Range(0, 2)}}) {
    SCOPED_TRACE(on);
    EXPECT_EQ(ZOVORURE_SetWaterEable(on), 0);
    // With a gop of 5 the I-frames are 0 and 5. The change comes after picture 2, so a new decoder
    // drops 3 and 4 and shows 5 to 9, while the old one shows all ten.
    Stream stream({.frames = 10, .gop = 5});
    stream.attr.video_codec = ZOVORURE_VIDEO_H264_HISILICON;
    Host host(stream, ZOVORURE_STREAM_DIRECT);
    host.Feed(0, 3);
    // Frames still inside the decoder could be lost with it, so the change waits until the last
    // one fed is shown.
    ASSERT_TRUE(host.AwaitPicture(2));
    StreamAttr changed = stream.attr;
    changed.use_hisilicon = 1;
    EXPECT_EQ(ZOVORURE_SetStreamAttr(host, &changed, sizeof changed), 0);
    host.Feed(3);
    ASSERT_TRUE(host.AwaitPicture(9));
    std::vector<int> expected = shown;
    if (on) expected.insert(expected.end(), {5, 6, 7, 8, 9});
    EXPECT_EQ(host.Shown(), expected);
  }
}

// A device that decodes shows its pictures itself, so they don't reach the picture callback.
TEST(Settings, TheDeviceSwitchDecidesWhetherADeviceBesideTheLibraryDecodes) {
  XServer x;
  const HWND window = x.CreateWindow(320, 240);
  const TempDir dir;
  const Stream stream({.frames = 10, .fps = 100});
  stream.WriteRecording(dir / "a.rec");
  // The library is copied next to the device module and loaded from there, through the working
  // directory and LD_LIBRARY_PATH, because the module is looked for beside the library.
  std::filesystem::copy_file(LIBRARY_PATH, dir / "libdavoravevor.so.1");
  std::filesystem::copy_file(DEVICE_MODULE_PATH, dir / "libdavoravevor-device.so");
  for (const auto& [on, output] : {std::pair("1", "pictures: 0\n"), {"0", "pictures: 10\n"}}) {
    EXPECT_EQ(OutputOf({"env", "--chdir", dir.path(), "LD_LIBRARY_PATH=.", DEVICE_HOST_PATH, dir / "a.rec",
                        std::to_string(window), on}),
              output);
  }
}

}  // namespace
}  // namespace davoravevor::test
