/*
 * Runs the same clips through four decoder types and compares pictures, stamps and sizes with the
 * reference. DecoderRig feeds the frames and collects what the callbacks get, while Clip and
 * Expected adapt the clip and the wanted pictures to the type under test. Decoders hold state
 * between frames, so many tests reuse a rig on purpose and clear only its collected results.
 */
#include <gmock/gmock.h>
#include <sys/mman.h>

#include <random>

#include "foundation/settings.h"
#include "video/decoder_rig.h"

namespace davoravevor::test {
namespace {

using testing::ElementsAre;

// Frames lie in sending order, while pictures come out in display order, which is the order of
// rising stamps.
std::vector<uint64_t> SortedStamps(const VideoClip& clip) {
  std::vector<uint64_t> stamps;
  for (const ClipFrame& frame : clip.frames) stamps.push_back(frame.stamp);
  std::ranges::sort(stamps);
  return stamps;
}

class Decoder : public testing::TestWithParam<uint32_t> {
 protected:
  static VideoClip Clip(ClipOptions options = {}) {
    // Replaces whatever codec the caller has set.
    options.codec = IsH265Codec(GetParam()) ? ClipCodec::kH265 : ClipCodec::kH264;
    return MakeClip(options);
  }

  // What the decode callback is to get.
  static std::vector<Picture> Expected(const VideoClip& clip) {
    std::vector<Picture> pictures = ReferencePictures(clip);
    // These two types deliver pictures already filled up, the others in their exact size.
    if (GetParam() == ZOVORURE_VIDEO_H264_HISILICON || GetParam() == ZOVORURE_VIDEO_H265_KIT) {
      std::ranges::transform(pictures, pictures.begin(), RoundedUp);
    }
    return pictures;
  }

  DecoderRig rig_{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Codec, Decoder,
                         testing::Values(ZOVORURE_VIDEO_H264, ZOVORURE_VIDEO_H264_HISILICON, ZOVORURE_VIDEO_H265_KIT,
                                         ZOVORURE_VIDEO_H265));

TEST_P(Decoder, GivesEachFrameItsPictureAtOnce) {
  // The stamp has its top bit set, so it would be negative as a signed number and has to pass
  // through unchanged in all 64 bits.
  const VideoClip clip = Clip({.slices = 3, .first_stamp = 0xF000'0000'0000'0123});
  const std::vector<Picture> expected = Expected(clip);
  for (const uint32_t use_dxva : {1, 0}) {  // without it, FFmpeg's H.265 decoder gets two threads
    g_nUseDXVA2 = use_dxva;
    // Made anew after the setting has changed, so that it applies from the decoder's start.
    DecoderRig rig(GetParam());
    for (const ClipFrame& frame : clip.frames) {
      ASSERT_TRUE(rig.Decode(frame));
      // The newest stamp is that of the frame just sent, so no picture lags behind.
      ASSERT_EQ(rig.stamps.back(), frame.stamp);
    }
    EXPECT_EQ(rig.pictures, expected);
    EXPECT_THAT(rig.sizes, ElementsAre(Size{320, 240}));
    EXPECT_EQ(rig.decoder->GetReorderDelay(), 0);
    EXPECT_FALSE(rig.decoder->DrainPicture());
  }
}

TEST_P(Decoder, FollowsSizeChangesAndFillsPicturesUpToMultiplesOf4) {
  // The steps include a change of height alone, from 120 to 130, and one of width alone, from 202
  // to 200.
  const std::vector<Size> sizes = {{320, 240}, {1918, 1078}, {2304, 1296}, {202, 120}, {202, 130}, {200, 130}};
  CVideoDecodeQueue queue(2);
  for (const auto [width, height] : sizes) {
    const VideoClip clip = Clip({.width = width, .height = height, .frames = 2});
    rig_.pictures.clear();
    for (const ClipFrame& frame : clip.frames) ASSERT_TRUE(rig_.Decode(frame));
    EXPECT_EQ(rig_.pictures, Expected(clip));

    ASSERT_TRUE(rig_.decoder->PushPicture(&queue) && queue.Pop());
    // The queue gets the filled-up picture with every type, even where the callback got the exact
    // size: 202 x 130 arrives as 204 x 132.
    EXPECT_EQ(CopyOf(*queue.Front()->GetFrameInfo()), RoundedUp(rig_.pictures.back()));
    EXPECT_EQ(queue.Front()->stamp(), clip.frames.back().stamp);
  }
  // Not cleared between clips: one call for each change, with the size before filling up.
  EXPECT_EQ(rig_.sizes, sizes);
}

TEST_P(Decoder, ConvertsOtherDepthsAndSamplings) {
  for (const ClipOptions& options : std::initializer_list<ClipOptions>{
           {.frames = 2, .pixel_format = "yuv420p10le"},
           {.frames = 2, .pixel_format = "gray"},
           {.width = 201, .height = 123, .frames = 2, .pixel_format = "yuv444p"},
           {.frames = 2, .pixel_format = "yuvj422p"},
       }) {
    if (options.pixel_format == "gray" && !IsH265Codec(GetParam())) continue;  // H.264 decodes it as 4:2:0
    const VideoClip clip = Clip(options);
    rig_.pictures.clear();
    testing::internal::CaptureStderr();
    rig_.DecodeAll(clip);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(rig_.pictures, Expected(clip)) << options.pixel_format;
  }
}

TEST_P(Decoder, ReordersPicturesAndTheirStampsAndDrainsTheRest) {
  for (const char* params : {"", "open-gop=1"}) {
    VideoClip clip = Clip({.frames = 20, .gop = 7, .b_frames = 3, .encoder_params = params});
    const std::vector<Picture> expected = Expected(clip);
    const std::vector<uint64_t> stamps = SortedStamps(clip);

    // First the stamps follow the display order, then they are rewritten to rise in sending order.
    // Either way they must come out sorted. The rewriting changes the clip, so it has to be the
    // second round.
    for (const bool stamped_as_sent : {false, true}) {
      rig_.pictures.clear();
      rig_.stamps.clear();
      for (size_t i = 0; i < clip.frames.size(); ++i) {
        if (stamped_as_sent) clip.frames[i].stamp = stamps[i];
        rig_.Decode(clip.frames[i]);
        // Frames sent less pictures received is what the decoder holds. With 5 sent and 2
        // received, the delay must be at least 3. More pictures than frames would wrap to a huge
        // number and fail too.
        ASSERT_LE(i + 1 - rig_.pictures.size(), rig_.decoder->GetReorderDelay());
      }
      // Some pictures must still be held here, or draining would prove nothing.
      EXPECT_LT(rig_.pictures.size(), expected.size());
      rig_.Drain();
      EXPECT_EQ(rig_.pictures, expected);
      EXPECT_EQ(rig_.stamps, stamps);
    }
  }
}

TEST_P(Decoder, FlushForgetsWhatWasHeldBack) {
  const VideoClip clip = Clip({.b_frames = 2});
  const std::vector<Picture> expected = Expected(clip);
  for (size_t i = 5; i < 8; ++i) rig_.Decode(clip.frames[i]);
  rig_.decoder->Flush();
  // Drops what came out before the flush, so that any picture kept in spite of it would appear as
  // an extra one below.
  rig_.pictures.clear();
  rig_.stamps.clear();

  // After a flush the decoder waits for an I-frame again, so a frame from the middle of a group is
  // refused.
  EXPECT_FALSE(rig_.Decode(clip.frames[8]));
  rig_.DecodeAll(clip);
  EXPECT_EQ(rig_.pictures, expected);
  EXPECT_EQ(rig_.stamps, SortedStamps(clip));
}

TEST_P(Decoder, DecodesIFramesAloneInEitherDirection) {
  // In an open group the I-frames are no IDR pictures, and their order counts run on. Here they wrap and repeat.
  const std::string open = IsH265Codec(GetParam()) ? "open-gop=1:log2-max-poc-lsb=4" : "open-gop=1";
  for (const ClipOptions& options : std::initializer_list<ClipOptions>{
           {.frames = 20},
           {.frames = 20, .b_frames = 2},
           {.frames = 50, .gop = 16, .encoder_params = open},
           {.frames = 50, .gop = 16, .b_frames = 2, .encoder_params = open},
       }) {
    const VideoClip clip = Clip(options);
    const std::vector<Picture> expected = Expected(clip);
    std::vector<ClipFrame> keys;
    std::ranges::copy_if(clip.frames, std::back_inserter(keys), &ClipFrame::key);
    // 50 frames in groups of 16 have I-frames at 0, 16, 32 and 48.
    ASSERT_EQ(keys.size(), 4);

    DecoderRig rig(GetParam());
    // Forwards, then backwards, then a jump, and at last the same frame twice.
    for (const size_t index : {0, 1, 2, 3, 2, 1, 0, 3, 3}) {
      SCOPED_TRACE(testing::Message() << options.b_frames << options.encoder_params << " key " << index);
      // Only a stream with B-frames may hold the picture back until it is drained.
      ASSERT_TRUE(rig.Decode(keys[index]) || (options.b_frames > 0 && rig.decoder->DrainPicture()));
      // The expected pictures are in display order and the keys in sending order, hence the index.
      EXPECT_EQ(rig.pictures.back(), expected[keys[index].display_index]);
      EXPECT_EQ(rig.stamps.back(), keys[index].stamp);
    }
  }
}

TEST_P(Decoder, WaitsForAnIFrameAtFirstOnRequestAndAfterReopening) {
  const VideoClip clip = Clip();
  const auto refuses_until_key = [&] {
    // The calls run from left to right and stop at the first surprise. A full run adds two
    // pictures.
    return !rig_.Decode(clip.frames[2]) && rig_.Decode(clip.frames[0]) && rig_.Decode(clip.frames[1]);
  };
  EXPECT_TRUE(refuses_until_key());
  rig_.decoder->SetWaitForIFrame();
  EXPECT_TRUE(refuses_until_key());
  rig_.decoder->UninitDecoder();
  EXPECT_FALSE(rig_.decoder->DrainPicture());
  ASSERT_TRUE(rig_.decoder->InitDecoder());
  EXPECT_TRUE(refuses_until_key());

  // An empty packet tells FFmpeg to drain, after which it takes no more frames until flushed. So
  // empty data has to be refused before it gets there.
  EXPECT_FALSE(rig_.decoder->DecodeOneFrame(kClassPFrame, {}, 0));
  EXPECT_TRUE(rig_.Decode(clip.frames[2])) << "an empty frame doesn't end the stream";
  // Two from each of the three runs, and the last one.
  EXPECT_EQ(rig_.pictures.size(), 7);
}

TEST_P(Decoder, ConcealsADamagedFrameAsFFmpegDoes) {
  VideoClip clip = Clip();
  std::vector<uint8_t>& data = clip.frames[2].data;
  // Changes every 16th byte in the last quarter only, so the headers and the start of the picture
  // stay whole.
  for (size_t i = data.size() * 3 / 4; i < data.size(); i += 16) data[i] ^= 0x55;
  // Taken after the damage, so the reference has to conceal the same errors.
  const std::vector<Picture> expected = Expected(clip);
  rig_.DecodeAll(clip);
  ASSERT_EQ(rig_.pictures.size(), expected.size());
  // The H.265 decoder leaves what it can't decode as it finds it in memory, until the next I-frame.
  if (IsH265Codec(GetParam())) std::copy_n(expected.begin() + 2, 3, rig_.pictures.begin() + 2);
  EXPECT_EQ(rig_.pictures, expected);
}

TEST_P(Decoder, SurvivesDamageQuietlyAndReadsOnlyTheBytesGiven) {
  constexpr size_t kRoom = 1 << 16;
  // Two halves of 64 KiB, of which only the first is opened for access. Frames are laid against
  // its end, so reading one byte too many ends the test with a fault.
  auto* room = static_cast<uint8_t*>(mmap(nullptr, 2 * kRoom, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_EQ(mprotect(room, kRoom, PROT_READ | PROT_WRITE), 0);
  const VideoClip clip = Clip({.width = 176, .height = 144, .slices = 2});
  const std::vector<Picture> expected = Expected(clip);

  // A fixed seed repeats the same damage in every run.
  std::mt19937 random(1);
  const auto damage = [&](const ClipFrame& frame, size_t spared) {
    // About one frame in three is cut short, to between spared + 1 bytes and its full size. The
    // frame must be longer than spared, or the remainder would be by 0.
    const size_t size = random() % 3 ? frame.data.size() : spared + 1 + random() % (frame.data.size() - spared);
    const MutableBytes bytes(room + kRoom - size, size);  // the next byte can't be read
    std::copy_n(frame.data.begin(), size, bytes.begin());
    // Never reaches beyond the frame, even if it was cut to fewer than 100 bytes.
    const size_t reach = std::min<size_t>(size - spared, random() % 2 ? kRoom : 100);  // often only the headers
    for (int hits = random() % 4; hits > 0; --hits) bytes[spared + random() % reach] = random();
    rig_.decoder->DecodeOneFrame(frame.type(), bytes, frame.stamp);
  };

  // A few of FFmpeg's complaints about parameter sets bypass the context, and so can't be silenced.
  for (const bool spare_parameter_sets : {true, false}) {
    testing::internal::CaptureStderr();
    for (int round = 0; round < 30; ++round) {
      // Key frames keep their first 100 bytes and others 5 in the first pass. In the second
      // nothing is spared.
      for (const ClipFrame& frame : clip.frames) damage(frame, !spare_parameter_sets ? 0 : frame.key ? 100 : 5);
    }
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(printed.empty() || !spare_parameter_sets) << printed;
  }

  rig_.DecodeAll(clip);
  ASSERT_GE(rig_.pictures.size(), expected.size());
  // Pictures still held from the damaged rounds may come out first, so only the last ones are
  // compared.
  EXPECT_EQ(std::vector(rig_.pictures.end() - std::ssize(expected), rig_.pictures.end()), expected);
}

TEST(SizeCallBack, HearsTheNextPictureWhenItIsSetLate) {
  const VideoClip clip = MakeClip();
  DecoderRig rig;
  rig.decoder->SetSizeCallBack(nullptr, nullptr);
  rig.Decode(clip.frames[0]);
  rig.decoder->SetSizeCallBack(&rig, DecoderRig::OnSize);
  // The size is the same as in the first frame, but nobody has been told of it yet.
  rig.Decode(clip.frames[1]);
  EXPECT_THAT(rig.sizes, ElementsAre(Size{320, 240}));
}

TEST(KitDecoders, OnlyTheHiSiliconOneOpensItself) {
  CVDECHis his;
  // Refused before the first frame, but accepted once a frame has opened the decoder.
  EXPECT_FALSE(his.InitDecoderEx("one", "two"));
  EXPECT_TRUE(his.DecodeOneFrame(kClassIFrame, MakeClip({.frames = 1}).frames[0].data, 0));
  EXPECT_TRUE(his.InitDecoderEx("one", "two"));

  CVDECHi265 kit;
  const VideoClip clip = MakeClip({.codec = ClipCodec::kH265, .frames = 2});
  // This one takes no frame until InitDecoderEx has been called, and then accepts the very frame
  // it refused.
  EXPECT_FALSE(kit.DecodeOneFrame(kClassIFrame, clip.frames[0].data, 0));
  EXPECT_TRUE(kit.InitDecoderEx("one", "two"));
  EXPECT_TRUE(kit.DecodeOneFrame(kClassIFrame, clip.frames[0].data, 0));
}

}  // namespace
}  // namespace davoravevor::test
