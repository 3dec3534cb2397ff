/*
 * Drives the video decoder through a DecoderRig on top of a device module that works in memory,
 * and compares what lands in an X window with what the ffmpeg program makes of the same clip.
 * Tests and module share one MemoryDevice record: a test writes its fields to choose what is
 * offered or which call fails, and reads others to see what was asked for. Such settings belong
 * after Open, which resets the record. When the device cannot be used, the pictures are expected
 * in the rig instead of the window, equal to those of software decoding.
 */
#include <gmock/gmock.h>

#include <filesystem>
#include <numeric>

#include "foundation/module_path.h"
#include "foundation/settings.h"
#include "support/x_server.h"
#include "video/decoder_rig.h"
#include "video/draw.h"
#include "video/dxva2/memory_device.h"
#include "video/ffmpeg_log.h"

namespace davoravevor::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

constexpr Size kSize = {320, 240};

// What ffmpeg makes of a file: its pictures back to back, at the size of the window.
std::string RgbOf(const std::string& path, Size size = kSize) {
  return OutputOf({"ffmpeg", "-i", path, "-fps_mode", "passthrough", "-s",
                   std::to_string(size.width) + "x" + std::to_string(size.height), "-f", "rawvideo", "-pix_fmt",
                   "rgb24", "-"});
}

// The mean difference from one of these pictures.
double Distance(const Screenshot& shot, const std::string& pictures, size_t index = 0) {
  // At 320x240 a picture is 230400 bytes, so index 2 starts at byte 460800. If the output ends
  // early, substr returns less than a picture and the result is 255, the largest mean possible,
  // which fails an upper bound.
  const std::string picture = pictures.substr(index * shot.rgb.size(), shot.rgb.size());
  if (picture.size() != shot.rgb.size()) return 255;
  // The lambda takes uint8_t because std::string holds char, which may be signed: a byte of 200
  // would otherwise count as -56. Starting from 0.0 keeps the sum and the division in floating
  // point.
  return std::transform_reduce(shot.rgb.begin(), shot.rgb.end(), picture.begin(), 0.0, std::plus(),
                               [](uint8_t ours, uint8_t theirs) { return std::abs(ours - theirs); }) /
         picture.size();
}

constexpr double kSame = 1.5;  // two conversions round differently

class Accelerated : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module_.Open(GetModuleDirA(nullptr) + kVideoDeviceModule));
    // Open writes through this pointer, so it has to be set first.
    device_ = module_.Find<decltype(GetMemoryDevice)>("GetMemoryDevice")();
    Open();
  }

  void TearDown() override {
    rig_.reset();
    EXPECT_EQ(device_->objects_alive, 0);
  }

  // A new decoder, and a device as it is at first.
  void Open(ClipCodec codec = ClipCodec::kH264) {
    // Destroying the old decoder comes before the reset because its device objects still count
    // themselves down in the record. The other way round, objects_alive would end up negative. It
    // also means that reopening in a loop checks for leaks each time.
    TearDown();
    *device_ = {};
    rig_.emplace(codec == ClipCodec::kH265 ? ZOVORURE_VIDEO_H265 : ZOVORURE_VIDEO_H264, &window_);
  }

  CVDEC& decoder() { return *rig_->decoder; }
  Screenshot Capture() { return server_.Capture(window_); }

  std::string RgbOfClip(const VideoClip& clip) {
    // The same file is overwritten by the next call, so callers get the pixels, scaled to the
    // window's size, and not a path.
    WriteFile(dir_ / "clip", clip.Stream());
    return RgbOf(dir_ / "clip");
  }

  // A '+' for each frame that gives a picture.
  std::string Decode(const VideoClip& clip, size_t first, size_t count) {
    std::string results;
    // The range must lie within the clip, as the index is not checked. Decode(clip, 1, 5) feeds
    // frames 1 to 5 and returns five characters.
    for (size_t i = first; i < first + count; ++i) results += rig_->Decode(clip.frames[i]) ? '+' : '-';
    return results;
  }

  void ExpectSoftware(const VideoClip& clip, const std::vector<Picture>& expected) {
    rig_->DecodeAll(clip);
    EXPECT_FALSE(decoder().IsDxva2());
    EXPECT_EQ(HashesOf(rig_->pictures), HashesOf(expected));
    // Falling back is not enough by itself: the decoder must also have given up what it had
    // already created on the device.
    EXPECT_EQ(device_->objects_alive, 0);
  }

  TempDir dir_;
  XServer server_;
  // The rig gets the address of this atomic, so a test can move the player to another window by
  // storing a new handle while the decoder lives. Its initializer uses server_, which therefore
  // has to be declared first.
  std::atomic<HWND> window_ = server_.CreateWindow(kSize.width, kSize.height);
  FFmpegLog log_;
  SharedLibrary module_;
  MemoryDevice* device_ = nullptr;
  std::optional<DecoderRig> rig_;
};

TEST_F(Accelerated, PresentsEveryPictureAndQueuesOnlyStamps) {
  const struct {
    ClipOptions options;
    int set_ups;
  } cases[] = {
      {{.slices = 3}, 1},
      {{.codec = ClipCodec::kH265}, 1},
      {{.b_frames = 2}, 1},
      {{.b_frames = 2, .encoder_params = "aud=1"}, 2},  // the size is known only after decoding in software
  };
  for (const auto& [options, set_ups] : cases) {
    const VideoClip clip = MakeClip(options);
    const std::string expected = RgbOfClip(clip);
    Open(options.codec);
    // Entering the stream at its second frame must show nothing and must not make a device yet.
    EXPECT_FALSE(rig_->Decode(clip.frames[1]));
    EXPECT_EQ(device_->devices_made, 0);

    size_t shown = 0;
    // With B-frames a picture can come out later than its frame went in, so `shown` counts
    // pictures, not frames. The third one has index 2 and is expected at first_stamp + 80000. The
    // increment sits in the last check because the first still needs the old value.
    const auto check = [&] {
      EXPECT_LT(Distance(Capture(), expected, shown), kSame) << shown;
      EXPECT_EQ(decoder().GetPictureStamp(), clip.options.first_stamp + 40'000 * shown++);
    };
    for (const ClipFrame& frame : clip.frames) {
      if (rig_->Decode(frame)) check();
    }
    while (decoder().DrainPicture()) check();
    EXPECT_EQ(shown, clip.frames.size());
    // The window must also differ from the picture before the last one. Otherwise a clip whose
    // pictures all look alike would pass the comparisons above even if the window stood still.
    EXPECT_GT(Distance(Capture(), expected, shown - 2), kSame);
    EXPECT_TRUE(decoder().IsDxva2());
    EXPECT_THAT(rig_->pictures, IsEmpty());
    EXPECT_THAT(rig_->sizes, ElementsAre(kSize));
    EXPECT_EQ(device_->devices_made, set_ups);
  }
  EXPECT_EQ(log_.Take(), "");
}

TEST_F(Accelerated, SizesThePoolForTheCodec) {
  // The heights are 1080 rounded up to a multiple of 16 for H.264 (68 * 16 = 1088) and of 128 for
  // H.265 (9 * 128 = 1152). The width of 1920 is a multiple of both. The back buffer is expected
  // to be 1088 high for either codec, so the larger rounding concerns the decoding surfaces alone.
  for (const auto& [codec, height] : {std::pair(ClipCodec::kH264, 1088), std::pair(ClipCodec::kH265, 1152)}) {
    Open(codec);
    EXPECT_EQ(Decode(MakeClip({.codec = codec, .width = 1920, .height = 1080, .frames = 1}), 0, 1), "+");
    EXPECT_EQ(device_->surface_count, 20u);
    EXPECT_EQ(device_->surface_size, (Size{1920, height}));
    EXPECT_EQ(device_->parameters.back_buffer_size, (Size{1920, 1088}));
    EXPECT_EQ(device_->font_size, (Size{36, 60}));
    EXPECT_THAT(rig_->sizes, ElementsAre(Size{1920, 1088}));
  }
}

TEST_F(Accelerated, PoolLendsTheLeastRecentlyUsedSurfaceUntilNoneIsFree) {
  const std::unique_ptr<VideoDeviceManager> manager(
      module_.Find<decltype(DXVA2CreateDirect3DDeviceManager9)>("DXVA2CreateDirect3DDeviceManager9")());
  const auto service = manager->GetDecoderService();
  CSurfacePool pool;
  ASSERT_TRUE(pool.Create(*service, kSize, 3));
  const std::vector<VideoSurface*> surfaces = pool.GetSurfaces();
  // Declared after the pool, so the frames are destroyed first and give their surfaces back while
  // it still exists.
  FramePtr frames[4];
  const auto lend = [&](int index) {
    frames[index] = MakeFrame();
    pool.Lend(nullptr, frames[index].get());
    return pool.GetSurfaceOf(*frames[index]);
  };

  // The second call drops the frame that held surface 0, yet gets surface 1, which was never lent.
  // Surface 0 is the oldest free one again by the fourth call. Frames 0, 1 and 2 then hold
  // surfaces 1, 2 and 0, and nothing is left for frame 3.
  EXPECT_EQ(lend(0), surfaces[0]);
  EXPECT_EQ(lend(0), surfaces[1]);
  EXPECT_EQ(lend(1), surfaces[2]);
  EXPECT_EQ(lend(2), surfaces[0]);
  EXPECT_EQ(lend(3), nullptr);
  // Surface 0 comes back before surface 2 but was lent after it. Expecting surface 2 below shows
  // that the order of lending decides, not the order of return.
  frames[2].reset();
  frames[1].reset();
  EXPECT_EQ(lend(3), surfaces[2]);
}

TEST_F(Accelerated, ChoosesModeConfigurationAndBehavior) {
  const VideoClip clip = MakeClip({.frames = 1});
  // The fields are the raw bitstream value, a flag and the id. For H.264 id 5 must win: id 2 has
  // the same raw value but its flag is set, and id 6 is equal but comes later. For H.265 it is id
  // 3, the first with a raw value of 1.
  const std::vector<DecoderConfiguration> configurations = {{3, false, 1}, {2, true, 2},  {1, false, 3},
                                                            {1, false, 4}, {2, false, 5}, {2, false, 6}};
  device_->configurations = configurations;
  device_->modes[DecoderMode::kH264IntelE] = {{kFormatNv12}};
  device_->modes[DecoderMode::kH264F] = {{kFormatNv12}};
  rig_->DecodeAll(clip);
  EXPECT_EQ(device_->description.mode, DecoderMode::kH264F);
  EXPECT_EQ(device_->configuration.id, 5u);
  EXPECT_EQ(device_->workarounds, 0u);
  EXPECT_EQ(device_->parameters.behavior, 0x46u);

  Open();
  // The first mode fails to list its targets and the second has no NV12 among them, which leaves
  // kH264IntelE. That mode is expected to come with workarounds of 2, where kH264F had 0.
  device_->modes = {{DecoderMode::kH264F, std::nullopt},
                    {DecoderMode::kH264E, {{kFormatYv12, 21}}},
                    {DecoderMode::kH264IntelE, {{kFormatNv12}}}};
  device_->hardware_transform = false;
  rig_->DecodeAll(clip);
  EXPECT_EQ(device_->description.mode, DecoderMode::kH264IntelE);
  EXPECT_EQ(device_->workarounds, 2u);
  EXPECT_EQ(device_->parameters.behavior, 0x26u);

  Open(ClipCodec::kH265);
  device_->configurations = configurations;
  // Being unable to answer is a third case next to yes and no. The behavior is 0x46 for true, 0x26
  // for false and 0x24 for an empty optional.
  device_->hardware_transform.reset();
  rig_->DecodeAll(MakeClip({.codec = ClipCodec::kH265, .frames = 1}));
  EXPECT_EQ(device_->configuration.id, 3u);
  EXPECT_EQ(device_->parameters.behavior, 0x24u);
}

TEST_F(Accelerated, EveryFailedSetUpSaysWhyAndLeavesDecodingToSoftware) {
  // From GetModes on, the decoder service exists and a failure is expected to log this second line
  // after its own.
  const std::string no_decoder = "\nError creating the DXVA2 decoder";
  const std::pair<std::string, std::string> cases[] = {
      {"CreateSystem", "Failed to create IDirect3D object"},
      {"CreateDevice", "Failed to create Direct3D device"},
      {"CreateManager", "Failed to create Direct3D device manager"},
      {"ResetDevice", "Failed to bind Direct3D device to device manager"},
      {"OpenDeviceHandle", "Failed to open device handle"},
      {"GetDecoderService", "Failed to create IDirectXVideoDecoderService"},
      {"GetModes", "Failed to retrieve decoder device GUIDs" + no_decoder},
      {"GetRenderTargets", "No decoder device for codec found" + no_decoder},
      {"GetConfigurations", "Unable to retrieve decoder configurations" + no_decoder},
      {"", "No valid decoder configuration available" + no_decoder},
      {"CreateSurface", "Failed to create 20 video surfaces" + no_decoder},
      {"CreateDecoder", "Failed to create DXVA2 video decoder" + no_decoder},
  };
  const VideoClip clip = MakeClip();
  const std::vector<Picture> expected = ReferencePictures(clip);
  for (const auto& [call, message] : cases) {
    Open();
    device_->failing = call;
    // A row that names no call makes nothing fail by name. It offers a single configuration with a
    // raw value of 0 instead, which must be refused.
    if (call.empty()) device_->configurations = {{.bitstream_raw = 0}};
    ExpectSoftware(clip, expected);
    // The message must appear once for the whole clip, so a failed set-up may not be tried again
    // with later frames.
    EXPECT_EQ(log_.Take(), message + "\n");
  }

  // Closing the codec gives the device another chance.
  device_->failing.clear();
  decoder().UninitDecoder();
  EXPECT_EQ(Decode(clip, 0, 2), "++");
  EXPECT_TRUE(decoder().IsDxva2());
}

TEST_F(Accelerated, StaysInSoftwareWithoutSwitchWindowOrSecondSetUp) {
  const VideoClip clip = MakeClip({.encoder_params = "aud=1"});
  const std::vector<Picture> expected = ReferencePictures(clip);
  device_->failing = "CreateDecoder";
  // One success lets the first set-up through. This stream needs a second one, which then fails
  // after its device was made, hence the count of 2 below.
  device_->successes_left = 1;
  ExpectSoftware(clip, expected);
  EXPECT_EQ(device_->devices_made, 2);

  // The switch is off only while the decoder is made and on again before a frame arrives, so the
  // decoder has to go by the value it found at the start.
  g_nUseDXVA2 = 0;
  Open();
  g_nUseDXVA2 = 1;
  ExpectSoftware(clip, expected);

  Open();
  window_ = 0;
  ExpectSoftware(clip, expected);
  EXPECT_EQ(device_->devices_made, 0);
}

TEST_F(Accelerated, AStreamThatTheDeviceCannotDecodeGoesToSoftware) {
  const std::string high10 = "Unsupported H.264 profile for DXVA2 HWAccel: 110\n";
  const std::pair<ClipOptions, std::string> cases[] = {
      {{.pixel_format = "yuv420p10le"}, high10},
      {{.pixel_format = "yuv420p10le", .encoder_params = "aud=1"}, high10},
      {{.codec = ClipCodec::kH265, .pixel_format = "yuv420p10le"}, ""},
      {{.codec = ClipCodec::kH265, .pixel_format = "yuv422p", .encoder_params = "aud=1"}, ""},
  };
  for (const auto& [options, message] : cases) {
    const VideoClip clip = MakeClip(options);
    DecoderRig software(options.codec == ClipCodec::kH265 ? ZOVORURE_VIDEO_H265 : ZOVORURE_VIDEO_H264);
    software.DecodeAll(clip);
    // Two empty lists would compare as equal below, so the reference must first prove to be
    // complete.
    ASSERT_EQ(software.pictures.size(), clip.frames.size());
    Open(options.codec);
    ExpectSoftware(clip, software.pictures);
    EXPECT_THAT(log_.Take(), StartsWith(message));
  }
}

TEST_F(Accelerated, FollowsTheStreamsSize) {
  const struct {
    Size size;
    const char* params;
    int set_ups;
  } steps[] = {
      {{320, 240}, "", 1}, {{316, 234}, "", 1},
      {{320, 260}, "", 2}, {{640, 480}, "aud=1", 3},  // unannounced, and too large for the surfaces
      {{160, 120}, "", 4},
  };
  for (const auto& [size, params, set_ups] : steps) {
    const VideoClip clip = MakeClip(
        {.width = size.width, .height = size.height, .frames = 2, .source = "rgbtestsrc", .encoder_params = params});
    EXPECT_EQ(Decode(clip, 0, 2), "++");
    EXPECT_LT(Distance(Capture(), RgbOfClip(clip), 1), 4);
    EXPECT_EQ(device_->devices_made, set_ups);
  }
  EXPECT_THAT(rig_->sizes, ElementsAre(kSize, Size{320, 272}, Size{640, 480}, Size{160, 128}));
}

TEST_F(Accelerated, SurvivesDamagedFrames) {
  for (const ClipCodec codec : {ClipCodec::kH264, ClipCodec::kH265}) {
    const VideoClip clip = MakeClip({.codec = codec, .slices = 2});
    Open(codec);
    for (size_t round = 0; round < 10; ++round) {
      for (ClipFrame frame : clip.frames) {
        // The frame is a copy, so the clip stays whole for the check after the rounds. Starting
        // one byte later in each round damages other bytes. The results are ignored here: the
        // decoder only has to survive and then decode the intact clip completely.
        for (size_t i = 60 + round; i < frame.data.size(); i += 131) frame.data[i] ^= 0x5A;
        rig_->Decode(frame);
      }
    }
    EXPECT_EQ(Decode(clip, 0, 10), "++++++++++");
    EXPECT_LT(Distance(Capture(), RgbOfClip(clip), 9), kSame);
  }
}

TEST_F(Accelerated, RecoversFromALostDevice) {
  // The I-frames are 0, 3, 6 and so on up to 18. The ranges below are chosen around them.
  const VideoClip clip = MakeClip({.frames = 21, .gop = 3});
  EXPECT_EQ(Decode(clip, 0, 1), "+");
  device_->state = DeviceState::kLost;
  EXPECT_EQ(Decode(clip, 1, 5), "--+++");  // on from the next I-frame
  device_->state = DeviceState::kNotReset;
  EXPECT_EQ(Decode(clip, 6, 3), "+++");  // an I-frame is decoded again
  EXPECT_EQ(device_->devices_made, 3);

  device_->state = DeviceState::kLost;
  // A new device now reports the loss as well, so making one does not help. Three frames may cost
  // two more devices, from 3 to 5, and no endless retrying.
  device_->lasting = true;
  EXPECT_EQ(Decode(clip, 9, 3), "---");  // but only once
  EXPECT_EQ(device_->devices_made, 5);

  device_->failing = "CreateDevice";
  EXPECT_EQ(Decode(clip, 12, 6), "------");
  // Unlike a failed first set-up, failing to replace a lost device must not move the stream to
  // software.
  EXPECT_TRUE(decoder().IsDxva2());
  EXPECT_FALSE(decoder().CaptureBMP((dir_ / "none.bmp").c_str()));
  // Frames 12 and 15 are the I-frames of the six, and there are two messages: the device is tried
  // again at I-frames and not at the frames between.
  EXPECT_EQ(log_.Take(), "Failed to create Direct3D device\nFailed to create Direct3D device\n");

  device_->failing.clear();
  device_->lasting = false;
  EXPECT_EQ(Decode(clip, 18, 3), "+++");
  EXPECT_LT(Distance(Capture(), RgbOfClip(clip), 20), kSame);
  EXPECT_THAT(rig_->pictures, IsEmpty());
}

TEST_F(Accelerated, RedrawsTheLastPictureThatWasShownInThePlayersWindow) {
  const VideoClip clip = MakeClip();
  const std::string expected = RgbOfClip(clip);
  EXPECT_EQ(Decode(clip, 0, 2), "++");
  server_.SetVisible(window_, false);
  EXPECT_EQ(Decode(clip, 2, 2), "++");
  server_.SetVisible(window_, true);
  decoder().Refresh();
  // Pictures 2 and 3 were decoded while the window was hidden, so the redraw has to bring back
  // picture 1.
  EXPECT_LT(Distance(Capture(), expected, 1), kSame);

  const HWND first = window_.exchange(server_.CreateWindow(10, 10, 400, 0));
  // Clearing the old window makes drawing into it by mistake visible in the check of its
  // background below.
  server_.Clear(first);
  EXPECT_EQ(Decode(clip, 4, 1), "+");
  // The picture was drawn at 10x10. The redraw has to start from the full picture and use the new
  // size.
  server_.Resize(window_, kSize.width, kSize.height);
  decoder().Refresh();
  EXPECT_LT(Distance(Capture(), expected, 4), kSame);
  EXPECT_EQ(server_.Capture(first).At(5, 5), XServer::kBackground);

  server_.DestroyWindow(window_);
  EXPECT_EQ(Decode(clip, 5, 1), "+");
  window_ = first;
  EXPECT_EQ(Decode(clip, 6, 1), "+");
  server_.Kill();
  EXPECT_EQ(Decode(clip, 7, 3), "+++");
}

TEST_F(Accelerated, DrawsOneTextAndKeepsColourValues) {
  const VideoClip clip = MakeClip({.source = "color=c=black"});
  constexpr Rgb kOrange = {255, 160, 0};
  Decode(clip, 0, 1);
  EXPECT_TRUE(decoder().ShowOSDText(1, "██", 100, 10, ZOVORURE_ANCHOR_TOP, ZOVORURE_RGB(255, 160, 0)));
  Decode(clip, 1, 1);
  EXPECT_EQ(Capture().At(104, 15), kOrange);
  decoder().ShowOSDText(2, "██", 30, 40, ZOVORURE_ANCHOR_BOTTOM, ZOVORURE_RGB(255, 160, 0));
  Decode(clip, 2, 1);
  const Screenshot shot = Capture();
  // With the bottom anchor, 40 is measured up from row 240, so the text starts at row 200: row 202
  // is orange and row 198 still black. The first text must be gone, since a new one replaces it.
  EXPECT_EQ(shot.At(34, 202), kOrange);
  EXPECT_EQ(shot.At(34, 198), Rgb());
  EXPECT_EQ(shot.At(104, 15), Rgb());

  int32_t got[4] = {};
  EXPECT_TRUE(decoder().SetColorParams(300, -200, -5, 50, false));
  EXPECT_TRUE(decoder().GetColorParams(&got[0], &got[1], &got[2], &got[3]));
  // Values are limited to their ranges: 300 becomes 255, -200 becomes -127 and -5 becomes 0.
  EXPECT_THAT(got, ElementsAre(255, -127, 0, 50));
  decoder().SetColorParams(1, 2, 3, 4, true);
  decoder().GetColorParams(&got[0], nullptr, &got[2], &got[3]);
  // With the last argument true, the given values are ignored and the defaults come back. The
  // second element was not asked for and keeps its old -127.
  EXPECT_THAT(got, ElementsAre(128, -127, 128, 0));
}

TEST_F(Accelerated, SnapshotsHoldTheWholePictureOrFail) {
  constexpr Size kPicture = {310, 226};  // smaller than the back buffer
  const VideoClip clip = MakeClip({.width = kPicture.width, .height = kPicture.height});
  const std::string bmp = dir_ / "shot.bmp", jpeg = dir_ / "shot.jpg";
  server_.Resize(window_, kPicture.width, kPicture.height);
  server_.SetVisible(window_, false);
  EXPECT_EQ(Decode(clip, 0, 1), "+");
  // A hidden window got no picture, so there is nothing to save. Both formats use one path, and a
  // single check shows that neither left a file behind.
  EXPECT_FALSE(decoder().CaptureBMP(bmp.c_str()));
  EXPECT_FALSE(decoder().CaptureJPEG(bmp.c_str()));
  EXPECT_FALSE(std::filesystem::exists(bmp));

  server_.SetVisible(window_, true);
  Decode(clip, 1, 1);
  WriteFile(dir_ / "clip", clip.Stream());
  EXPECT_LT(Distance(Capture(), RgbOf(dir_ / "clip", kPicture), 1), kSame);
  ASSERT_TRUE(decoder().CaptureBMP(bmp.c_str()));
  ASSERT_TRUE(decoder().CaptureJPEG(jpeg.c_str()));
  EXPECT_EQ(Distance(Capture(), RgbOf(bmp, kPicture)), 0);
  EXPECT_LT(Distance(Capture(), RgbOf(jpeg, kPicture)), 4);
  EXPECT_THAT(ReadTextFile(jpeg), StartsWith("\xFF\xD8"));

  // This device can be opened but refuses writes as if the disk were full, so the failure has to
  // be noticed while writing.
  EXPECT_FALSE(decoder().CaptureBMP("/dev/full"));
  EXPECT_FALSE(decoder().CaptureJPEG("/dev/full"));
  device_->failing = "ReadPixels";
  // Only the first read fails. The capture must still succeed, and the file then holds the same
  // bytes as the bitmap saved before.
  device_->failures_left = 1;
  EXPECT_TRUE(decoder().CaptureJPEG(jpeg.c_str()));
  EXPECT_EQ(ReadFile(jpeg), ReadFile(bmp));
}

TEST_F(Accelerated, TheDisplayKitReadsADevicesSurface) {
  const std::unique_ptr<VideoSystem> system(module_.Find<decltype(Direct3DCreate9)>("Direct3DCreate9")());
  const auto device = system->CreateDevice({.back_buffer_size = kSize});
  VideoSurface* const surface = device->BeginScene(0xFF010203);
  uint8_t pixel[4] = {};
  const Canvas canvas = {pixel, {1, 1}};
  CDraw draw;
  EXPECT_NE(draw.Dxva2RetrieveData(surface, &canvas), 0);
  EXPECT_EQ(draw.InitDxva2Device(device.get()), 0);
  EXPECT_EQ(draw.Dxva2RetrieveData(surface, &canvas), 0);
  // The colour 0xFF010203 has its bytes in memory from blue to alpha: 3, 2, 1, 255.
  EXPECT_THAT(pixel, ElementsAre(3, 2, 1, 255));
}

}  // namespace
}  // namespace davoravevor::test
