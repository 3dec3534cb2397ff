#include "recfile/rec_writer_mp4.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "platform/annex_b.h"
#include "support/files.h"
#include "support/full_disk.h"
#include "support/mp4_probe.h"
#include "support/nmea.h"
#include "support/process.h"
#include "support/video_clip.h"

namespace davoravevor {
namespace {

using namespace test;
using testing::DoubleNear;
using testing::ElementsAre;
using testing::Pointwise;

using Data = std::vector<uint8_t>;

constexpr uint64_t kSecond = 1'000'000;
constexpr uint64_t kHour = 3600 * kSecond;
constexpr uint64_t kStart = 1000 * kHour;
constexpr double kHz = 440;

struct Frame {
  FrameType type;
  uint64_t stamp;
  Data data;
};
using Frames = std::vector<Frame>;

uint64_t StampAt(double seconds) {
  return kStart + std::llround(seconds * kSecond);
}

Frames Merged(std::initializer_list<Frames> streams) {
  Frames all;
  for (const Frames& stream : streams) all.insert(all.end(), stream.begin(), stream.end());
  std::ranges::stable_sort(all, {}, &Frame::stamp);
  return all;
}

Frames FramesOf(const VideoClip& clip) {
  Frames frames;
  for (const ClipFrame& frame : clip.frames) frames.push_back({frame.type(), frame.stamp, frame.data});
  return frames;
}

Frame Head(uint32_t video_codec, uint32_t audio_codec, uint64_t stamp = 0, uint8_t resolution = 0) {
  StreamAttr attr = {};
  attr.magic = ZOVORURE_STREAM_ATTR_MAGIC;
  attr.video_codec = video_codec;
  attr.audio_codec = audio_codec;
  attr.resolution = resolution;
  return {ZOVORURE_FRAME_STREAM_ATTR, stamp, {BytesOf(attr).begin(), BytesOf(attr).end()}};
}

Frame Gps(int second, double at) {
  const std::string text = NmeaSentence("GPGGA,1200" + std::to_string(second) + ",5230.0,N,01315.0,E,1");
  return {ZOVORURE_FRAME_USER_DATA, StampAt(at), {text.begin(), text.end()}};
}

struct Sound {
  uint32_t codec;
  uint32_t rate;
  std::string format;        // ffmpeg's
  size_t frame_samples = 0;  // for all but AAC
  uint32_t channels = 1;

  uint32_t track_rate() const { return format == "adts" ? rate : 8000; }
  double frame_seconds() const { return 1024.0 / track_rate(); }
  double packet_seconds() const { return format == "adts" ? 1024.0 / rate : static_cast<double>(frame_samples) / rate; }
};

const Sound kG711 = {ZOVORURE_AUDIO_G711A, 8000, "alaw", 160};
const Sound kAac = {ZOVORURE_AUDIO_AAC_16000, 16000, "adts"};

// Sound from one time to another, encoded by ffmpeg from `input`.
Frames EncodedFrames(const Sound& sound, double from, const Command& input) {
  Command command = {"ffmpeg", "-v", "error"};
  command.insert(command.end(), input.begin(), input.end());
  command.insert(command.end(), {"-ac", std::to_string(sound.channels), "-b:a", "32k", "-f", sound.format, "-"});
  const std::string out = OutputOf(command);
  Frames frames;
  for (Bytes rest = ToBytes(out.data(), out.size()); !rest.empty();) {
    const auto index = static_cast<double>(frames.size());
    Frame frame = {ZOVORURE_FRAME_AUDIO, StampAt(from + index * sound.frame_samples / sound.rate), {}};
    size_t size = sound.frame_samples;
    if (sound.format == "adts") {
      size = ParseAdtsHeader(rest)->aac_frame_length;
      frame.stamp = StampAt(from + (index - 1) * sound.frame_seconds());  // the first one leads in
    } else if (sound.format == "g726le") {
      size /= 2;
      frame.data = {0, 1, static_cast<uint8_t>(size / 2), 0};
    } else if (sound.format == "s16le") {
      size *= 2;
    }
    size = std::min(size, rest.size());
    frame.data.insert(frame.data.end(), rest.begin(), rest.begin() + size);
    frames.push_back(frame);
    rest = rest.subspan(size);
  }
  return frames;
}

// A tone from one time to another.
Frames ToneFrames(const Sound& sound, double from, double to) {
  const std::string source =
      "aevalsrc=0.25*sin(2*PI*440*t):s=" + std::to_string(sound.rate) + ":d=" + std::to_string(to - from);
  return EncodedFrames(sound, from, {"-f", "lavfi", "-i", source});
}

// Speech from one time to another, mono.
Frames SpeechFrames(const Sound& sound, double from, double to) {
  const TempDir dir;
  const std::string raw = dir / "speech.raw";
  WriteFile(raw, PcmBytes(Voice(sound.rate, std::llround((to - from) * sound.rate))));
  return EncodedFrames(sound, from, {"-f", "s16le", "-ar", std::to_string(sound.rate), "-ac", "1", "-i", raw});
}

// The seconds at which the sound comes and goes. Speech stays above 1000 in every window.
std::vector<double> EdgesOf(PcmView pcm, uint32_t rate, double threshold = 2000) {
  const size_t window = rate / 200;
  std::vector<double> edges;
  for (size_t i = 0; i < pcm.size() + window; i += window) {
    const bool loud = i + window <= pcm.size() && Rms(pcm.subspan(i, window)) > threshold;
    if (loud != (edges.size() % 2 == 1)) edges.push_back(static_cast<double>(i) / rate);
  }
  return edges;
}

// The second at which `piece` is heard in `pcm`, searched from one second to another; none when it isn't heard.
std::optional<double> PlaceOf(PcmView piece, PcmView pcm, uint32_t rate, double from, double to) {
  const double piece_energy = std::inner_product(piece.begin(), piece.end(), piece.begin(), 0.0);
  const auto correlation = [&](size_t at) {  // from -1 to 1
    double product = 0, energy = 0;
    for (size_t i = 0; i < piece.size(); ++i) {
      product += static_cast<double>(piece[i]) * pcm[at + i];
      energy += static_cast<double>(pcm[at + i]) * pcm[at + i];
    }
    return product / std::sqrt(energy * piece_energy + 1);
  };
  if (pcm.size() < piece.size()) return std::nullopt;
  const auto first = static_cast<size_t>(std::max(from, 0.0) * rate);
  const size_t last = std::min(static_cast<size_t>(std::max(to, 0.0) * rate), pcm.size() - piece.size());
  // Speech below 1 kHz matches itself within a few samples, so a coarse search finds the peak's neighbourhood.
  constexpr size_t kCoarse = 3;
  std::optional<size_t> best;
  double best_correlation = 0.5;
  for (size_t at = first; at <= last; at += kCoarse) {
    if (const double value = correlation(at); value > best_correlation)
      std::tie(best, best_correlation) = std::pair(at, value);
  }
  if (!best) return std::nullopt;
  const size_t around = *best;
  for (size_t at = around - std::min(around, kCoarse); at <= std::min(around + kCoarse, last); ++at) {
    if (const double value = correlation(at); value > best_correlation)
      std::tie(best, best_correlation) = std::pair(at, value);
  }
  return best_correlation > 0.7 ? std::optional(static_cast<double>(*best) / rate) : std::nullopt;
}

std::vector<double> TimesOf(const std::vector<Mp4Sample>& samples) {
  std::vector<double> times;
  for (const Mp4Sample& sample : samples) times.push_back(sample.time);
  return times;
}

// Records with the video codec that the parameter names.
template <typename Param>
class Mp4Recording : public testing::TestWithParam<Param> {
 protected:
  virtual ClipCodec Codec() const = 0;
  bool IsH265() const { return Codec() == ClipCodec::kH265; }
  uint32_t VideoCodec() const { return IsH265() ? ZOVORURE_VIDEO_H265 : ZOVORURE_VIDEO_H264; }
  std::string VideoTrack(const std::string& size = "64,64") const { return (IsH265() ? "hvc1," : "avc1,") + size; }

  VideoClip Clip(ClipOptions options) const {
    options.codec = Codec();
    options.first_stamp = kStart;
    return MakeClip(options);
  }
  Frames Video(int frames) const { return FramesOf(Clip({.width = 64, .height = 64, .frames = frames, .gop = 25})); }

  bool Write(const Frame& frame) {
    if (frame.type == ZOVORURE_FRAME_STREAM_ATTR) return writer_->SetFileHead(frame.data);
    return writer_->WriteFrame(frame.type, frame.stamp, frame.data, nullptr);
  }

  void Record(const Frames& frames, uint32_t audio_codec = ZOVORURE_AUDIO_G711A) {
    ASSERT_TRUE(writer_->OpenWriter(path_));
    ASSERT_TRUE(Write(Head(VideoCodec(), audio_codec)));
    for (const Frame& frame : frames) ASSERT_TRUE(Write(frame)) << "frame " << &frame - frames.data();
    ASSERT_TRUE(writer_->CloseWriter());
  }

  TempDir dir_;
  const std::string path_ = dir_ / "a.mp4";
  std::unique_ptr<CRecWriter> writer_ = CRecWriter::CreateRecWriter(path_);
};

std::string CodecName(ClipCodec codec) {
  return codec == ClipCodec::kH265 ? "H265" : "H264";
}

// A test's name from its video codec and its row's name: letters and digits, and '_' for a point.
std::string RowName(ClipCodec codec, const char* row) {
  std::string name = CodecName(codec) + '_';
  for (const char* c = row; *c; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    if (*c == '.') name += '_';
  }
  return name;
}

class Mp4Writer : public Mp4Recording<ClipCodec> {
 protected:
  ClipCodec Codec() const override { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(, Mp4Writer, testing::Values(ClipCodec::kH264, ClipCodec::kH265),
                         [](const auto& test) { return CodecName(test.param); });

TEST_P(Mp4Writer, KeepsEveryPictureWhateverItsUnits) {
  // Cropped sizes, several slices, mixed start codes, and samples of a few bytes in the still scene.
  for (const char* source : {"testsrc2", "color=c=gray"}) {
    SCOPED_TRACE(source);
    const bool still = source[0] == 'c';
    const int height = still ? 34 : 242;
    const VideoClip clip = Clip({.width = 322, .height = height, .slices = still ? 1 : 3, .source = source});
    Frames frames = FramesOf(clip);
    Data lead = IsH265() ? Data{0, 0, 1, 0x46, 1, 0x10, 0, 0, 1, 0x4E, 1, 5, 255, 245}
                         : Data{0, 0, 1, 9, 0x10, 0, 0, 1, 6, 5, 255, 245};  // a delimiter and a long SEI
    lead.insert(lead.end(), 500, 'x');
    lead.push_back(0x80);
    frames[0].data.insert(frames[0].data.begin(), lead.begin(), lead.end());
    const Frames given = frames;
    Record(frames);

    EXPECT_THAT(TracksOf(path_), ElementsAre(VideoTrack("322," + std::to_string(height))));
    EXPECT_EQ(ComplaintsAbout(path_), "");
    EXPECT_EQ(HashesOf(ReferencePictures(path_)), HashesOf(ReferencePictures(clip)));
    const auto samples = SamplesOf(path_, 'v');
    ASSERT_EQ(samples.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(samples[i].key, clip.frames[i].key);
      EXPECT_EQ(frames[i].data, given[i].data);
    }
    if (still) {
      EXPECT_LT(samples[3].size, 32u);
    }
  }
}

TEST_P(Mp4Writer, DescribesTheTrackAsFFmpegDoes) {
  const auto description = [](const std::string& path) {
    return OutputOf({"ffprobe", "-v", "error", "-show_data", "-show_entries", "stream=extradata", path});
  };
  const std::string raw = dir_ / (IsH265() ? "raw.hevc" : "raw.h264"), copy = dir_ / "copy.mp4";
  for (const char* pixel_format : {"yuv420p", "yuv422p10le"}) {
    const VideoClip clip =
        Clip({.frames = 1, .pixel_format = pixel_format, .encoder_params = IsH265() ? "info=0" : ""});
    Record(FramesOf(clip));
    WriteFile(raw, clip.Stream());
    OutputOf({"ffmpeg", "-y", "-i", raw, "-c", "copy", "-tag:v", IsH265() ? "hvc1" : "avc1", copy});
    EXPECT_EQ(description(path_), description(copy));
  }
}

// MediaInfo reads every box by the letter, where FFmpeg passes over what it doesn't need.
TEST_P(Mp4Writer, IsReadAsWrittenByAReaderOtherThanFFmpeg) {
  Record(Merged({Video(75), ToneFrames(kG711, 0, 3), {Gps(10, 0.5)}}));
  const auto info = [&](const std::string& kind, const std::string& fields) {
    return OutputOf({"mediainfo", "--Inform=" + kind + ";" + fields, path_});
  };
  EXPECT_EQ(info("Video", "%Format%,%CodecID%,%Width%x%Height%,%FrameCount%,%Duration%"),
            std::string(IsH265() ? "HEVC,hvc1" : "AVC,avc1") + ",64x64,75,3000\n");
  EXPECT_EQ(info("Audio", "%Format%,%CodecID%,%Channels%,%SamplingRate%,%Duration%"), "AAC,mp4a-40-2,1,8000,3072\n");
  EXPECT_EQ(info("Text", "%Format%,%CodecID%,%Duration%"), "Timed Text,tx3g,3000\n");
}

TEST_P(Mp4Writer, ClosesWhateverTheDamageToItsParameterSets) {
  const Frame intact = Video(1)[0];
  std::mt19937 random(1);
  testing::internal::CaptureStderr();
  for (int round = 0; round < 2000; ++round) {
    Frame damaged = intact;
    for (int i = 0; i < 4; ++i) damaged.data[random() % 100] = i % 2 ? random() : 0;
    std::filesystem::remove(path_);  // far quicker than writing over it
    EXPECT_TRUE(writer_->OpenWriter(path_) && Write(Head(VideoCodec(), 0)));
    Write(damaged);
    EXPECT_TRUE(writer_->CloseWriter());
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_P(Mp4Writer, BridgesAGapOfHoursInTheSoundWithAFewBytes) {
  const Frames tone = ToneFrames(kAac, 0.2, 0.5);
  Frames later = tone;
  for (Frame& frame : later) frame.stamp += 5 * kHour;
  Record(Merged({Video(1), tone, later}), kAac.codec);

  const auto samples = SamplesOf(path_, 'a');
  EXPECT_LT(samples.size(), 2 * tone.size() + 10);
  EXPECT_NEAR(samples.back().time, (later.back().stamp - kStart) / 1e6, 0.001);
}

TEST_P(Mp4Writer, FollowsAChangeOfParameterSetsAndTheChangeBack) {
  const VideoClip small = Clip({.width = 64, .height = 64, .frames = 3});
  const VideoClip large = Clip({.width = 128, .height = 96, .frames = 3});
  Frames frames;
  Data stream;
  for (const VideoClip* clip : {&small, &large, &small}) {
    for (const ClipFrame& frame : clip->frames) {
      frames.push_back({frame.type(), StampAt(0.04 * frames.size()), frame.data});
      stream.insert(stream.end(), frame.data.begin(), frame.data.end());
    }
  }
  Record(frames);
  const std::string raw = dir_ / (IsH265() ? "raw.hevc" : "raw.h264");
  WriteFile(raw, stream);

  const auto pictures = [](const std::string& path) {
    return OutputOf({"ffmpeg", "-v", "error", "-i", path, "-autoscale", "0", "-vsync", "0", "-f", "rawvideo", "-"});
  };
  const std::string recorded = pictures(path_);
  EXPECT_EQ(recorded.size(), (6 * 64 * 64 + 3 * 128 * 96) * 3 / 2u);
  EXPECT_TRUE(recorded == pictures(raw));
}

TEST_P(Mp4Writer, PutsEachPictureAtItsOwnStamp) {
  Frames frames = Video(9);
  const uint64_t leap = 500 * kHour;
  const uint64_t stamps[] = {StampAt(0),   StampAt(0.04), StampAt(1.5),      StampAt(1.5),       StampAt(1.4),
                             StampAt(1.6), StampAt(7200), StampAt(0) - leap, StampAt(0.1) - leap};
  for (size_t i = 0; i < frames.size(); ++i) frames[i].stamp = stamps[i];
  Record(frames);
  // An older picture stands just behind the last, and a clock that is set anew costs nothing.
  EXPECT_THAT(TimesOf(SamplesOf(path_, 'v')),
              Pointwise(DoubleNear(0.0001), {0.0, 0.04, 1.5, 1.5, 1.5, 1.6, 7200.0, 7200.04, 7200.14}));
}

TEST_P(Mp4Writer, GoesOnWithoutAPauseWhenTheClockIsSetBack) {
  const auto line = [](double from, double to, int second) {
    const auto at = [](double time) {
      const auto ms = std::llround(time * 1000);
      char text[48];
      std::snprintf(text, sizeof text, "00:00:%02lld,%03lld", ms / 1000, ms % 1000);
      return std::string(text);
    };
    return at(from) + " --> " + at(to) + " 12:00:" + std::to_string(second) + " UTC 52.500000 N 13.250000 E";
  };
  const Frames video = Video(100);
  for (const Sound& sound : {kG711, kAac}) {
    const Frames frames = Merged({video, ToneFrames(sound, 0.5, 3.5), {Gps(10, 1), Gps(11, 3)}});
    for (const uint64_t step : {kSecond / 2, 5 * kSecond, 60 * kSecond, kHour}) {
      SCOPED_TRACE(testing::Message() << sound.codec << " back by " << step);
      Frames set_back = frames;
      for (Frame& frame : set_back) {
        if (frame.stamp >= StampAt(2)) frame.stamp -= step;
      }
      Record(set_back, sound.codec);

      // The new clock starts a little after the latest of sound and picture.
      const auto times = TimesOf(SamplesOf(path_, 'v'));
      EXPECT_EQ(times.size(), 100u);
      if (times.size() != 100u) continue;
      const double shift = times[50] - 2;
      EXPECT_THAT(shift, testing::AllOf(testing::Ge(0), testing::Le(0.04)));
      for (size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], 0.04 * i + (i < 50 ? 0 : shift), 0.0001) << i;
      // A shift out of its bounds has failed above; the sound is judged by its size all the same.
      const double slack = 0.015 + std::abs(shift) + (sound.format == "adts" ? sound.frame_seconds() / 2 : 0);
      EXPECT_THAT(EdgesOf(SoundOf(path_), sound.track_rate()), Pointwise(DoubleNear(slack), {0.5, 3.5}));
      EXPECT_THAT(TextOf(path_), ElementsAre(line(1, 3 + shift, 10), line(3 + shift, 4 + shift, 11)));
    }
  }
}

// How a recorder may stamp what it sends. Times are seconds from the first picture.
struct Stamping {
  const char* name;
  double step_back = 0;  // of the recorder's clock, for all that arrives from `step_at` on
  double step_at = 2;
  double jitter = 0;        // of the pictures' stamps, either way
  double sound_late = 0;    // by which sound arrives after it is whole; before the pictures of its time when negative
  double sound_behind = 0;  // of the sound's clock behind the pictures', from its first stamp on
  double sound_ends = 4;    // it starts with the first picture
  int pictures = 100;
  int b_frames = 0;
  bool as_sent = false;        // pictures are stamped in decoding order, and not with their display times
  double picture_early = 0;    // by which the first pictures from `step_at` on are stamped early; late when negative
  double sound_early = 0;      // the same for the first sound packets
  int damaged = 1;             // how many in a row of each
  double step_for = INFINITY;  // after which the clock is set forward again by `step_back`
  double first_picture_early = 0;  // of the recording's first picture
  double first_sound_early = 0;    // of its first sound packet
  double silent_at = 0;            // from which the sound sends nothing
  double silent_for = 0;           // for so long
  double back_behind = 0;          // by which its stamps lie behind their clock after that; ahead when negative
  bool back_goes_on = false;       // its stamps after the silence go on from where they stopped
  double held_up_at = 0;           // sound that would arrive from here on
  double held_up_for = 0;          // arrives all at once after this long, as a link that stalls delivers it
  int pictures_left_out = 0;       // the host sends no pictures from this one on, up to picture 100
  // The sound's own stamps, as a camera makes them that stamps each packet when its encoder hands it over.
  double sound_jitter = 0;          // either way, in seconds
  double sound_jitter_packets = 0;  // the same in packets, when it is more
  unsigned seed = 1;                // of the draw of that jitter
  int lost_one_in = 0;              // of the packets in the silence, only one in so many is left out
  double max_early = INFINITY;      // by which a piece may play before its pictures, when that is less than the slack
};

constexpr double kHours = 3600;

// Sound silent from 2 s to 5 s while the pictures go on, and then back with its stamps this far behind its clock.
constexpr Stamping BackAfterThreeSeconds(const char* name, double behind) {
  return {.name = name, .sound_ends = 6, .pictures = 150, .silent_at = 2, .silent_for = 3, .back_behind = behind};
}

const Stamping kStampings[] = {
    {"set back 0.5 s", 0.5},
    {"set back 1 s", 1},
    {"set back 2.1 s", 2.1},
    {"set back 3 s", 3},
    {"set back an hour", kHours},
    {.name = "jitter", .jitter = 0.03},
    {.name = "sound late", .step_back = 2.4, .sound_late = 0.5},
    {.name = "sound stopped", .step_back = 3, .sound_ends = 0.2},
    {.name = "sound stopped long before", .step_back = 9, .step_at = 10, .sound_ends = 0.5, .pictures = 300},
    {.name = "B-frames", .b_frames = 2},
    {.name = "B-frames stamped as sent", .b_frames = 2, .as_sent = true},
    {.name = "B-frames stamped as sent, set back", .step_back = 0.5, .b_frames = 2, .as_sent = true},
    // One damaged stamp.
    {.name = "one picture 0.5 s early", .picture_early = 0.5},
    {.name = "one picture an hour early", .picture_early = kHours},
    {.name = "one sound packet 0.5 s early", .sound_early = 0.5},
    {.name = "one sound packet an hour early", .sound_early = kHours},
    // Steps that the two media see a frame apart.
    {"set back 0.1 s", 0.1},
    {"set back 0.29 s", 0.29},
    {"set back 0.3 s", 0.3},
    {.name = "pictures late, set back 1 s", .step_back = 1, .sound_late = -0.5},
    // Sound on a clock of its own.
    {.name = "sound 10 s behind", .sound_behind = 10},
    {.name = "sound an hour behind", .sound_behind = kHours},
    {.name = "sound 7 hours behind", .sound_behind = 7 * kHours},
    // Beside those.
    {.name = "one picture 7 hours late", .picture_early = -7 * kHours},
    {.name = "B-frames, set back 0.1 s", .step_back = 0.1, .b_frames = 2},
    {.name = "B-frames stamped as sent, set back 0.1 s", .step_back = 0.1, .b_frames = 2, .as_sent = true},
    {.name = "sound late, set back 0.1 s", .step_back = 0.1, .sound_late = 0.5},
    {.name = "sound 10 s ahead", .sound_behind = -10},
    {.name = "one picture 0.5 s late", .picture_early = -0.5},
    {.name = "one picture an hour late", .picture_early = -kHours},
    {.name = "one sound packet 0.5 s late", .sound_early = -0.5},
    {.name = "one sound packet an hour late", .sound_early = -kHours},
    // Silences between sound packets, as cameras that send no sound in silence make them.
    {.name = "one sound packet, then 0.2 s of silence", .silent_at = 0.001, .silent_for = 0.2},
    {.name = "one sound packet, then 0.3 s of silence", .silent_at = 0.001, .silent_for = 0.3},
    {.name = "one sound packet, then 0.6 s of silence", .silent_at = 0.001, .silent_for = 0.6},
    {.name = "0.6 s of silence in the speech", .silent_at = 1, .silent_for = 0.6},
    {.name = "first sound packet 0.5 s early", .first_sound_early = 0.5},
    // Runs of damaged stamps.
    {.name = "two pictures 0.5 s early", .picture_early = 0.5, .damaged = 2},
    {.name = "three pictures 0.5 s early", .picture_early = 0.5, .damaged = 3},
    {.name = "two pictures 0.5 s late", .picture_early = -0.5, .damaged = 2},
    {.name = "three pictures 0.5 s late", .picture_early = -0.5, .damaged = 3},
    {.name = "two sound packets 0.5 s early", .sound_early = 0.5, .damaged = 2},
    {.name = "three sound packets 0.5 s late", .sound_early = -0.5, .damaged = 3},
    {.name = "two sound packets an hour early", .sound_early = kHours, .damaged = 2},
    {.name = "both media 0.5 s early twice", .picture_early = 0.5, .sound_early = 0.5, .damaged = 2},
    {.name = "both media 0.5 s late twice", .picture_early = -0.5, .sound_early = -0.5, .damaged = 2},
    {.name = "set back an hour for a second", .step_back = kHours, .step_for = 1},
    {.name = "set back 0.5 s for a second", .step_back = 0.5, .step_for = 1},
    // A damaged first stamp.
    {.name = "first picture 0.5 s late", .first_picture_early = -0.5},
    {.name = "first picture an hour early", .first_picture_early = kHours},
    {.name = "first sound packet 0.5 s late", .first_sound_early = -0.5},
    {.name = "first sound packet an hour early", .first_sound_early = kHours},
    // Sound that comes back after a silence, on stamps that fit no clock.
    BackAfterThreeSeconds("back an hour behind", kHours),
    BackAfterThreeSeconds("back 2 s behind", 2),
    {.name = "back going on",
     .sound_ends = 5.5,
     .pictures = 150,
     .silent_at = 1,
     .silent_for = 3,
     .back_goes_on = true},
    BackAfterThreeSeconds("back 10 s ahead", -10),
    BackAfterThreeSeconds("back an hour ahead", -kHours),
    {.name = "back 0.6 s ahead", .silent_at = 2, .silent_for = 1, .back_behind = -0.6},
    {.name = "set back 2 s in 0.6 s of silence", .step_back = 2, .silent_at = 1.7, .silent_for = 0.6},
    {.name = "set back an hour in 0.6 s of silence", .step_back = kHours, .silent_at = 1.7, .silent_for = 0.6},
    // Sound that a link holds up for a while and then delivers at once.
    {.name = "sound held up 0.5 s", .held_up_at = 2, .held_up_for = 0.5},
    {.name = "sound held up 0.9 s", .held_up_at = 2, .held_up_for = 0.9},
    // Pictures that come back after more than a second, while the sound took a step.
    {.name = "set back 2.5 s while pictures pause",
     .step_back = 2.5,
     .step_at = 3,
     .sound_ends = 6,
     .pictures = 150,
     .pictures_left_out = 50},
};

// Sound stamped with jitter, and sound that loses a packet now and then.
const Stamping kSoundStampings[] = {
    {.name = "sound jitter 30 ms, draw 1", .sound_jitter = 0.03, .seed = 1},
    {.name = "sound jitter 30 ms, draw 2", .sound_jitter = 0.03, .seed = 2},
    {.name = "sound jitter 30 ms, draw 3", .sound_jitter = 0.03, .seed = 3},
    {.name = "sound jitter 30 ms, draw 4", .sound_jitter = 0.03, .seed = 4},
    {.name = "sound jitter 30 ms, draw 5", .sound_jitter = 0.03, .seed = 5},
    {.name = "sound jitter 30 ms, draw 6", .sound_jitter = 0.03, .seed = 6},
    {.name = "sound jitter half a packet", .sound_jitter_packets = 0.5, .seed = 7},
    {.name = "sound jitter 30 ms, set back 1 s", .step_back = 1, .sound_jitter = 0.03, .seed = 8},
    // Viewers notice sound about 45 ms before its picture.
    {.name = "60 ms of sound lost", .silent_at = 3, .silent_for = 0.06, .max_early = 0.045},
    {.name = "every fifth sound packet lost for 2 s",
     .silent_at = 1,
     .silent_for = 2,
     .lost_one_in = 5,
     .max_early = 0.045},
    {.name = "three sound packets lost, one in five",
     .silent_at = 1,
     .silent_for = 0.3,
     .lost_one_in = 5,
     .max_early = 0.045},
};

void PrintTo(const Stamping& stamping, std::ostream* out) {
  *out << stamping.name;
}

class Mp4WriterWhateverTheStamps : public Mp4Recording<std::tuple<ClipCodec, Stamping>> {
 protected:
  ClipCodec Codec() const override { return std::get<0>(GetParam()); }
};

std::string StampingName(const testing::TestParamInfo<std::tuple<ClipCodec, Stamping>>& test) {
  return RowName(std::get<0>(test.param), std::get<1>(test.param).name);
}

INSTANTIATE_TEST_SUITE_P(, Mp4WriterWhateverTheStamps,
                         testing::Combine(testing::Values(ClipCodec::kH264, ClipCodec::kH265),
                                          testing::ValuesIn(kStampings)),
                         StampingName);
INSTANTIATE_TEST_SUITE_P(Sound, Mp4WriterWhateverTheStamps,
                         testing::Combine(testing::Values(ClipCodec::kH264, ClipCodec::kH265),
                                          testing::ValuesIn(kSoundStampings)),
                         StampingName);

TEST_P(Mp4WriterWhateverTheStamps, KeepsEveryPictureAndAllSound) {
  const Stamping& stamping = std::get<1>(GetParam());
  const VideoClip clip =
      Clip({.width = 64, .height = 64, .frames = stamping.pictures, .gop = 25, .b_frames = stamping.b_frames});
  // The pictures that the host sends, and when.
  std::vector<uint64_t> pictures;
  std::vector<double> sent_at;
  const auto all_pictures = HashesOf(ReferencePictures(clip));
  const auto left_out = [&](size_t i) {
    return stamping.pictures_left_out > 0 && i >= static_cast<size_t>(stamping.pictures_left_out) && i < 100;
  };
  for (size_t i = 0; i < all_pictures.size(); ++i) {
    if (left_out(i)) continue;
    pictures.push_back(all_pictures[i]);
    sent_at.push_back(0.04 * static_cast<double>(i));
  }
  const Sound aac = {ZOVORURE_AUDIO_AAC_8000, 8000, "adts"};  // frames 128 ms apart, and 64 ms in kAac
  for (const Sound& sound : {kG711, aac, kAac}) {
    SCOPED_TRACE(testing::Message() << "audio codec " << sound.codec);
    std::mt19937 random(1);
    std::uniform_real_distribution<double> wobble(-stamping.jitter, stamping.jitter);
    std::vector<std::pair<double, Frame>> arrivals;
    const Frames video = FramesOf(clip);
    for (size_t i = 0; i < video.size(); ++i) {
      const double arrival = 0.04 * static_cast<double>(i);
      Frame frame = video[i];
      if (stamping.as_sent) frame.stamp = StampAt(arrival);
      if (i > 0) frame.stamp += std::llround(wobble(random) * kSecond);
      if (!left_out(i)) arrivals.emplace_back(arrival, frame);
    }
    if (stamping.first_picture_early != 0)
      arrivals[0].second.stamp -= std::llround(stamping.first_picture_early * kSecond);
    // Each packet arrives once its sound is whole. The sound starts with the first of it that comes after the first
    // picture, and holds what isn't left out in a silence.
    std::vector<std::pair<double, double>> heard_spans;  // as sent
    bool first_sound = true;
    size_t in_silence = 0;
    const double sound_jitter = std::max(stamping.sound_jitter, stamping.sound_jitter_packets * sound.packet_seconds());
    std::mt19937 sound_random(stamping.seed);
    std::uniform_real_distribution<double> sound_wobble(-sound_jitter, sound_jitter);
    for (Frame frame : SpeechFrames(sound, 0, stamping.sound_ends)) {
      const double sent = (static_cast<double>(frame.stamp) - kStart) / 1e6;
      double arrival = sent + sound.packet_seconds() + stamping.sound_late;
      if (arrival >= stamping.held_up_at && arrival < stamping.held_up_at + stamping.held_up_for)
        arrival = stamping.held_up_at + stamping.held_up_for;
      if (arrival < 0) continue;
      const double silence_ends = stamping.silent_at + stamping.silent_for;
      if (sent >= stamping.silent_at && sent < silence_ends) {
        if (stamping.lost_one_in == 0 || in_silence++ % stamping.lost_one_in == 0) continue;
      }
      if (sound_jitter > 0) frame.stamp += std::llround(sound_wobble(sound_random) * kSecond);
      if (stamping.silent_for > 0 && sent >= silence_ends) {
        frame.stamp -= std::llround((stamping.back_goes_on ? stamping.silent_for : stamping.back_behind) * kSecond);
      }
      const double from = std::max(sent, 0.0), to = std::min(sent + sound.packet_seconds(), stamping.sound_ends);
      if (!heard_spans.empty() && std::abs(heard_spans.back().second - from) < 1e-6) {
        heard_spans.back().second = to;
      } else if (to > from) {
        heard_spans.emplace_back(from, to);
      }
      frame.stamp -= std::llround(stamping.sound_behind * kSecond);
      if (first_sound) frame.stamp -= std::llround(stamping.first_sound_early * kSecond);
      first_sound = false;
      arrivals.emplace_back(arrival, frame);
    }
    std::ranges::stable_sort(arrivals, {}, &std::pair<double, Frame>::first);
    Frames frames;
    int pictures_damaged = 0, sounds_damaged = 0;
    for (auto& [arrival, frame] : arrivals) {
      if (arrival >= stamping.step_at) {
        if (arrival < stamping.step_at + stamping.step_for) frame.stamp -= std::llround(stamping.step_back * kSecond);
        int& damaged = IsVideoFrame(frame.type) ? pictures_damaged : sounds_damaged;
        const double early = IsVideoFrame(frame.type) ? stamping.picture_early : stamping.sound_early;
        if (damaged < stamping.damaged) frame.stamp -= std::llround(early * kSecond);
        ++damaged;
      }
      frames.push_back(frame);
    }
    Record(frames, sound.codec);

    const auto decoded = HashesOf(ReferencePictures(path_));
    EXPECT_TRUE(decoded == pictures) << decoded.size() << " pictures, and the first wrong one is "
                                     << std::ranges::mismatch(decoded, pictures).in1 - decoded.begin();
    // FFmpeg takes jitter for a break in the times.
    if (stamping.jitter == 0) {
      EXPECT_EQ(ComplaintsAbout(path_), "");
    }
    if (stamping.b_frames == 0) {
      for (const Mp4Sample& sample : SamplesOf(path_, 'v')) ASSERT_EQ(sample.decoded, sample.time) << "held back";
    }
    // As a player shows them.
    const auto times = PictureTimesOf(path_);
    ASSERT_EQ(times.size(), pictures.size());
    EXPECT_NEAR(times[0], 0, 0.0001);
    const bool even = stamping.jitter == 0 && stamping.step_back == 0;
    for (size_t i = 1; i < times.size(); ++i) {
      const double step = times[i] - times[i - 1], pause = sent_at[i] - sent_at[i - 1] - 0.04;  // that the host made
      EXPECT_THAT(step, testing::AllOf(testing::Gt(0), testing::Le(0.25 + pause))) << "before picture " << i;
      if (even) {
        EXPECT_NEAR(step, 0.04 + pause, 0.0001) << "before picture " << i;
      }
    }
    EXPECT_GT(times.back(), sent_at.back() - 0.25) << "pictures pile up";

    // All the sound, and each piece of it with the pictures that came with it.
    const Pcm heard = SoundOf(path_);
    std::vector<double> edges;
    for (const double edge : EdgesOf(heard, sound.track_rate(), 500)) {
      // AAC rings on for a few milliseconds after speech that stops inside a frame, and jitter moves the frames by
      // parts of a window: with jittered sound, a dip of one window is no break.
      const bool rises = edges.size() % 2 == 0;
      if (sound_jitter > 0 && rises && !edges.empty() && edge - edges.back() < 0.0051) {
        edges.pop_back();
      } else {
        edges.push_back(edge);
      }
    }
    ASSERT_FALSE(heard_spans.empty());
    std::vector<double> wanted_edges;
    for (const auto& [from, to] : heard_spans) wanted_edges.insert(wanted_edges.end(), {from, to});
    const double slack = 0.015 + sound.frame_seconds() / 2;
    // Where the sound starts and ends, when nothing breaks it.
    if (heard_spans.size() == 1) {
      EXPECT_THAT(edges, Pointwise(DoubleNear(slack), wanted_edges));
    }
    // Where the pictures around a second stand against where they were sent, from the least to the most.
    // While the host sends none, the sound is judged by the pictures nearest to it.
    const auto shifts_at = [&](double second) {
      std::pair<double, double> shifts = {INFINITY, -INFINITY};
      const double nearest = *std::ranges::min_element(sent_at, {}, [&](double at) { return std::abs(at - second); });
      for (size_t i = 0; i < times.size(); ++i) {
        if (std::abs(sent_at[i] - nearest) > 0.1) continue;
        shifts = {std::min(shifts.first, times[i] - sent_at[i]), std::max(shifts.second, times[i] - sent_at[i])};
      }
      return shifts;
    };
    const uint32_t rate = sound.track_rate();
    const Pcm speech = Voice(rate, std::llround(stamping.sound_ends * rate));
    constexpr double kPiece = 0.2;
    for (const auto& [from, to] : heard_spans) {
      // After a silence the decoder needs a frame to get going.
      for (double sent = from + (from == heard_spans[0].first ? 0.05 : sound.frame_seconds()); sent + kPiece <= to;
           sent += kPiece) {
        SCOPED_TRACE(testing::Message() << "the sound sent at " << sent << " s");
        const auto [least, most] = shifts_at(std::min(sent, sent_at.back()));
        const auto piece = PcmView(speech).subspan(std::llround(sent * rate), std::llround(kPiece * rate));
        const auto place = PlaceOf(piece, heard, rate, sent + least - 0.4, sent + most + 0.4);
        ASSERT_TRUE(place) << "is lost";
        EXPECT_THAT(*place - sent, testing::AllOf(testing::Ge(least - std::min(slack, stamping.max_early)),
                                                  testing::Le(most + slack)));
      }
    }
    // No more sound than was sent, so none stands twice or is stretched.
    const double sent_seconds =
        std::accumulate(heard_spans.begin(), heard_spans.end(), 0.0,
                        [](double sum, const auto& span) { return sum + span.second - span.first; });
    double heard_seconds = 0;
    for (size_t i = 0; i + 1 < edges.size(); i += 2) heard_seconds += edges[i + 1] - edges[i];
    EXPECT_LT(heard_seconds, sent_seconds + 2 * slack * static_cast<double>(heard_spans.size()));
  }
}

// A camera with B-frames whose clock is set while it records: each picture stamped when it was shot and sent in
// decoding order, the sound clicking at each second, each packet sent once it is whole.
struct ClockStep {
  const char* name;
  double by;        // forward when positive
  bool between_bs;  // the step falls between the two B-frames of a group, else just before its P-frame
  int b_frames = 2;
};

const ClockStep kClockSteps[] = {
    {"forward 1.43 s on the P", 1.43, false},
    {"forward 1.43 s between the Bs", 1.43, true},
    {"forward 5 s on the P", 5, false},
    {"forward 5 s between the Bs", 5, true},
    {"forward 30 s on the P", 30, false},
    {"forward 30 s between the Bs", 30, true},
    {"forward an hour on the P", kHours, false},
    {"forward an hour between the Bs", kHours, true},
    {"back 1.43 s on the P", -1.43, false},
    {"back 1.43 s between the Bs", -1.43, true},
    {"back an hour on the P", -kHours, false},
    {"back an hour between the Bs", -kHours, true},
    {.name = "forward 1.43 s without B-frames", .by = 1.43, .between_bs = false, .b_frames = 0},
    {.name = "forward an hour without B-frames", .by = kHours, .between_bs = false, .b_frames = 0},
};

void PrintTo(const ClockStep& step, std::ostream* out) {
  *out << step.name;
}

class Mp4WriterAcrossAClockStep : public Mp4Recording<std::tuple<ClipCodec, ClockStep>> {
 protected:
  ClipCodec Codec() const override { return std::get<0>(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(, Mp4WriterAcrossAClockStep,
                         testing::Combine(testing::Values(ClipCodec::kH264, ClipCodec::kH265),
                                          testing::ValuesIn(kClockSteps)),
                         [](const auto& test) {
                           return RowName(std::get<0>(test.param), std::get<1>(test.param).name);
                         });

// The seconds at which each click begins, by the times of the samples that hold it, across any gap.
std::vector<double> ClickTimesOf(const std::string& path) {
  const CommandResult result = RunCommand({"ffmpeg", "-v", "info", "-nostats", "-i", "file:" + path, "-map", "0:a",
                                           "-af", "silencedetect=n=-30dB:d=0.2", "-f", "null", "-"});
  if (result.status != 0) throw std::runtime_error("ffmpeg failed: " + result.err);
  std::vector<double> times;
  for (size_t at = 0; (at = result.err.find("silence_end: ", at)) != std::string::npos; ++at)
    times.push_back(std::stod(result.err.substr(at + 13)));
  return times;
}

TEST_P(Mp4WriterAcrossAClockStep, KeepsEachPictureAndEachClickAtItsTime) {
  const ClockStep& step = std::get<1>(GetParam());
  constexpr int kPictures = 150;
  constexpr double kSeconds = kPictures * 0.04;
  const VideoClip clip = Clip({.width = 64, .height = 64, .frames = kPictures, .gop = 50, .b_frames = step.b_frames});
  // The first picture shot after the step, some 3 s in: a group's P-frame, sent before its two B-frames, or the second
  // of those in display order.
  int first_after = 79, group_end = -1;
  for (size_t i = 0; step.b_frames > 0 && i + 2 < clip.frames.size(); ++i) {
    const int shown = clip.frames[i].display_index;
    if (shown >= 78 && clip.frames[i + 1].display_index < shown && clip.frames[i + 2].display_index < shown) {
      first_after = step.between_bs ? shown - 1 : shown;
      group_end = shown;
      break;
    }
  }
  ASSERT_TRUE(step.b_frames == 0 || group_end > 0);
  const double step_at = 0.04 * first_after;
  // A pause too long for a picture to be decoded before the B-frames that are shown before it follows their group.
  const int paused_before = step.by > 30 * 60 && step.b_frames > 0 ? group_end + 1 : first_after;
  const auto step_of = [&](double shot) { return shot >= step_at - 1e-9 ? std::llround(step.by * kSecond) : 0; };
  const auto reference = HashesOf(ReferencePictures(clip));
  const Sound g711 = {ZOVORURE_AUDIO_G711A, 8000, "alaw", 320};
  const Sound aac = {ZOVORURE_AUDIO_AAC_8000, 8000, "adts"};
  for (const Sound& sound : {g711, aac, kAac}) {
    SCOPED_TRACE(testing::Message() << "audio codec " << sound.codec);
    std::vector<std::pair<double, Frame>> arrivals;
    const Frames video = FramesOf(clip);
    for (size_t i = 0; i < video.size(); ++i) {
      Frame frame = video[i];
      frame.stamp += step_of(0.04 * clip.frames[i].display_index);
      arrivals.emplace_back(0.04 * static_cast<double>(i + step.b_frames), frame);
    }
    // It ends with the last click, since ffmpeg ends the silence that the end of a track breaks off.
    const std::string clicks =
        "aevalsrc=if(gt(t\\,0.5)*lt(mod(t\\,1)\\,0.02)\\,0.5*sin(2*PI*1000*t)\\,0):s=" + std::to_string(sound.rate) +
        ":d=" + std::to_string(kSeconds - 0.98);
    for (Frame frame : EncodedFrames(sound, 0, {"-f", "lavfi", "-i", clicks})) {
      const double sent = (static_cast<double>(frame.stamp) - kStart) / 1e6;
      const double arrival = sent + sound.packet_seconds();
      if (arrival < 0) continue;
      frame.stamp += step_of(sent);
      arrivals.emplace_back(arrival, frame);
    }
    std::ranges::stable_sort(arrivals, {}, &std::pair<double, Frame>::first);
    Frames frames;
    for (const auto& arrival : arrivals) frames.push_back(arrival.second);
    Record(frames, sound.codec);

    // Every picture once, in display order, decoded in rising times.
    EXPECT_TRUE(HashesOf(ReferencePictures(path_)) == reference);
    EXPECT_EQ(ComplaintsAbout(path_), "");
    const auto samples = SamplesOf(path_, 'v');
    for (size_t i = 1; i < samples.size(); ++i) ASSERT_GT(samples[i].decoded, samples[i - 1].decoded) << "sample " << i;
    // Each at its own time: a step forward is a pause of its length, and a step back none.
    const auto times = PictureTimesOf(path_);
    ASSERT_EQ(times.size(), static_cast<size_t>(kPictures));
    EXPECT_NEAR(times[0], 0, 0.0001);
    for (int i = 1; i < kPictures; ++i) {
      const double gap = times[i] - times[i - 1];
      if (i != (step.by > 0 ? paused_before : first_after)) {
        EXPECT_NEAR(gap, 0.04, 0.0001) << "before picture " << i;
      } else if (step.by > 0) {
        EXPECT_NEAR(gap, 0.04 + step.by, 0.0001) << "before picture " << i;
      } else {
        EXPECT_THAT(gap, testing::AllOf(testing::Ge(0.04 - 0.0001), testing::Le(0.08 + 0.0001))) << "at the step";
      }
    }
    // Each click with the picture that was shot with it, and no other.
    const auto heard = ClickTimesOf(path_);
    std::vector<double> wanted;
    for (int second = 1; second < kSeconds; ++second) wanted.push_back(times[25 * second]);
    EXPECT_THAT(heard, Pointwise(DoubleNear(0.015 + sound.frame_seconds() / 2), wanted));
  }
}

// A recording that is cut off, as a rotated file is, may end before the B-frames of its last group came.
TEST_P(Mp4Writer, ShowsEveryPictureThatItStoresWhereverTheLastGroupEnds) {
  const VideoClip clip = Clip({.width = 64, .height = 64, .frames = 31, .gop = 25, .b_frames = 2});
  const Frames all = FramesOf(clip);
  // The last P-frame in decoding order that two B-frames follow.
  size_t last_p = all.size() - 3;
  const auto shown = [&](size_t i) { return clip.frames[i].display_index; };
  while (last_p > 0 && (shown(last_p + 1) > shown(last_p) || shown(last_p + 2) > shown(last_p))) --last_p;
  ASSERT_GT(last_p, 0u);
  for (const size_t kept : {last_p + 1, last_p + 2, last_p + 3}) {
    SCOPED_TRACE(testing::Message() << kept << " pictures, the last " << clip.frames[kept - 1].display_index);
    Record(Frames(all.begin(), all.begin() + static_cast<ptrdiff_t>(kept)));
    const auto samples = SamplesOf(path_, 'v');
    ASSERT_EQ(samples.size(), kept);
    EXPECT_EQ(ReferencePictures(path_).size(), kept);
    // MediaInfo's track lasts to the end of the picture shown last, and its count of the pictures that it holds is
    // given apart when a hole of missing B-frames makes the length longer than they are.
    const double last_shown = std::ranges::max(TimesOf(samples));
    const std::string info =
        OutputOf({"mediainfo", "--Inform=Video;%Duration% %Source_FrameCount% %FrameCount%", path_});
    std::istringstream fields(info);
    long long duration = 0;
    std::vector<size_t> counts;
    fields >> duration;
    for (size_t count = 0; fields >> count;) counts.push_back(count);
    EXPECT_EQ(duration, std::llround((last_shown + 0.04) * 1000)) << info;
    ASSERT_FALSE(counts.empty()) << info;
    EXPECT_EQ(counts.front(), kept) << info;
  }
}

TEST_P(Mp4Writer, GivesTheLastPictureTheLengthThatTheResolutionClassSays) {
  const Frames picture = Video(1);
  for (const int resolution :
       {ZOVORURE_RESOLUTION_1080P, ZOVORURE_RESOLUTION_720P, ZOVORURE_RESOLUTION_D1, ZOVORURE_RESOLUTION_DEFAULT}) {
    SCOPED_TRACE(resolution);
    ASSERT_TRUE(writer_->OpenWriter(path_));
    ASSERT_TRUE(Write(Head(VideoCodec(), 0, 0, static_cast<uint8_t>(resolution))));
    ASSERT_TRUE(Write(picture[0]));
    ASSERT_TRUE(writer_->CloseWriter());

    const int fps = IsH265() && resolution == ZOVORURE_RESOLUTION_1080P ? 30 : 25;
    const std::string duration =
        OutputOf({"ffprobe", "-v", "error", "-show_entries", "stream=duration", "-of", "csv=p=0", path_});
    EXPECT_NEAR(std::stod(duration), 1.0 / fps, 1e-5);
  }
}

TEST_P(Mp4Writer, KeepsPitchAndPlaceOfSoundThatStartsLateAndPauses) {
  const VideoClip clip = Clip({.width = 64, .height = 64, .frames = 125, .gop = 25});
  const auto pictures = HashesOf(ReferencePictures(clip));
  const Sound sounds[] = {
      kG711,
      {ZOVORURE_AUDIO_VOICE_G726_32, 8000, "g726le", 160},
      {ZOVORURE_AUDIO_PCM_16000, 16000, "s16le", 333},
      {ZOVORURE_AUDIO_PCM_8000, 8000, "s16le", 8000},
      kAac,
      {ZOVORURE_AUDIO_AAC_8000, 44100, "adts", 0, 2},  // the headers tell the truth
  };
  for (const Sound& sound : sounds) {
    SCOPED_TRACE(sound.codec);
    const Frames tone = ToneFrames(sound, 0.7, 1.7);
    Frames again = tone;
    for (Frame& frame : again) frame.stamp += 2'400'000;
    Record(Merged({FramesOf(clip), tone, again, {Gps(10, 1)}}), sound.codec);

    const uint32_t rate = sound.track_rate();
    const std::string track = "mp4a," + std::to_string(rate) + ',' + std::to_string(sound.channels);
    EXPECT_THAT(TracksOf(path_), ElementsAre(VideoTrack(), track, "tx3g"));
    EXPECT_EQ(ComplaintsAbout(path_), "");
    EXPECT_EQ(HashesOf(ReferencePictures(path_)), pictures);

    const Pcm pcm = SoundOf(path_);
    const double slack = 0.015 + (sound.format == "adts" ? sound.frame_seconds() / 2 : 0);
    ASSERT_THAT(EdgesOf(pcm, rate), Pointwise(DoubleNear(slack), {0.7, 1.7, 3.1, 4.1}));
    EXPECT_GT(ToneToNoise(PcmView(pcm).subspan(rate * 9 / 10, rate * 6 / 10), kHz, rate), 15);

    // So players that follow the times hear the same.
    const auto times = TimesOf(SamplesOf(path_, 'a'));
    for (size_t i = 1; i < times.size(); ++i) ASSERT_NEAR(times[i] - times[i - 1], sound.frame_seconds(), 1e-5);
  }
}

TEST_P(Mp4Writer, EvensOutJitterAndKeepsSoundFromTheFirstPictureOn) {
  Frames sound = ToneFrames(kG711, 0, 2);
  for (size_t i = 1; i < sound.size(); ++i) sound[i].stamp += i * 7919 % 19'000;
  for (size_t i = 51; i < 60; ++i) sound[i].stamp = sound[50].stamp;
  Record(Merged({Video(50), sound}));

  const Pcm pcm = SoundOf(path_);
  ASSERT_THAT(EdgesOf(pcm, 8000), Pointwise(DoubleNear(0.01), {0.0, 2.0}));
  EXPECT_GT(ToneToNoise(PcmView(pcm).first(16000), kHz, 8000), 15);
}

TEST_P(Mp4Writer, HoldsSoundToItsStampsWhenItsClockRunsFastOrSlow) {
  const Frames video = Video(25);
  for (const Sound& sound : {kG711, kAac}) {
    const Frames tone = ToneFrames(sound, 0.5, 10.5);
    for (const double pace : {0.9, 1.1}) {
      Frames frames = tone;
      for (Frame& frame : frames) frame.stamp = kStart + static_cast<uint64_t>((frame.stamp - kStart) * pace);
      Record(Merged({video, frames}), sound.codec);

      const auto samples = SamplesOf(path_, 'a');
      EXPECT_NEAR(samples.back().time, (frames.back().stamp - kStart) / 1e6, sound.frame_seconds()) << pace;
      // By silence where samples are missing, and by leaving samples out where there are too many: the track holds,
      // from the first picture on, what the stamps span.
      const double spanned = (frames.back().stamp - kStart) / 1e6 + sound.packet_seconds();
      EXPECT_NEAR(static_cast<double>(samples.size()) * sound.frame_seconds(), spanned, 2 * sound.frame_seconds())
          << pace;
    }
  }
}

// An hour of speech sampled 100 ppm or 0.5 % fast or slow against the one clock that stamps it and the pictures. Some
// seconds of it, a whole number of packets of every kind, are encoded and sent again and again, each packet stamped
// when its samples were taken by that clock.
TEST_P(Mp4Writer, HoldsAnHourOfSpeechToItsStampsWhenItsClockRunsFastOrSlow) {
  constexpr double kCycle = 10.24, kLength = 3600;
  const Frames clip = Video(25);
  Frames pictures;
  for (int i = 0; i < kLength * 25; ++i) pictures.push_back({clip[i % 25].type, StampAt(0.04 * i), clip[i % 25].data});
  const Sound aac = {ZOVORURE_AUDIO_AAC_8000, 8000, "adts"};
  for (const Sound& sound : {kG711, aac, kAac}) {
    const Frames cycle = SpeechFrames(sound, 0, kCycle);
    // What an AAC packet holds is the speech of the one before it: the first leads in, and is sent once.
    const bool leads_in = sound.format == "adts";
    const uint32_t rate = sound.track_rate();
    const Pcm speech = Voice(rate, std::llround(kCycle * rate));
    for (const double pace : {1.0001, 0.9999, 1.005, 0.995}) {
      SCOPED_TRACE(testing::Message() << "audio codec " << sound.codec << ", sampled " << pace << " times as fast");
      Frames sent;
      for (double start = 0; start < kLength; start += kCycle) {
        for (size_t i = leads_in && start > 0 ? 1 : 0; i < cycle.size() && cycle[i].stamp < StampAt(kCycle); ++i) {
          const double sampled = start + (static_cast<double>(cycle[i].stamp) - kStart) / 1e6;
          sent.push_back({cycle[i].type, StampAt(sampled / pace), cycle[i].data});
        }
      }
      Record(Merged({pictures, sent}), sound.codec);

      const Pcm heard = SoundOf(path_);
      const double slack = 0.015 + sound.frame_seconds() / 2;
      for (double sampled = 1; sampled < kLength * std::min(pace, 1.0) - kCycle; sampled += 300.7) {
        SCOPED_TRACE(testing::Message() << "the speech sampled at " << sampled << " s");
        const auto place_of = [&](double at) {
          const double in_cycle = std::fmod(at, kCycle);  // clear of where the cycles join
          const auto piece = PcmView(speech).subspan(std::llround(in_cycle * rate), std::llround(0.2 * rate));
          return PlaceOf(piece, heard, rate, at / pace - 0.4, at / pace + 0.4);
        };
        // AAC that is stored as it is loses whole frames where there are too many samples, and the piece that held
        // one is gone: the speech after it is judged in its place.
        double at = sampled;
        auto place = place_of(at);
        if (!place && leads_in && pace > 1) place = place_of(at += 0.35);
        ASSERT_TRUE(place) << "is lost";
        EXPECT_NEAR(*place, at / pace, slack);
      }
    }
  }
}

TEST_P(Mp4Writer, TakesAacInEveryWrapping) {
  const Frames video = Video(25);
  const Frames plain = ToneFrames(kAac, 0.2, 1);
  Record(Merged({video, plain}), kAac.codec);
  const Pcm sound = SoundOf(path_);
  ASSERT_EQ(EdgesOf(sound, kAac.rate).size(), 2u);

  Frames raw = plain, checked = plain, paired;
  for (Frame& frame : raw) frame.data.erase(frame.data.begin(), frame.data.begin() + 7);
  for (Frame& frame : checked) {
    frame.data.insert(frame.data.begin() + 7, {0xAB, 0xCD});
    std::ranges::copy(CRecWriterMp4::BuildAdtsHeader(1, 8, 1, frame.data.size(), 0), frame.data.begin());
    frame.data[1] &= ~1;
  }
  for (size_t i = 0; i < plain.size(); ++i) {
    if (i % 2 == 0) paired.push_back({plain[i].type, plain[i].stamp, {}});
    paired.back().data.insert(paired.back().data.end(), plain[i].data.begin(), plain[i].data.end());
  }
  for (const Frames* frames : {&raw, &checked, &paired}) {
    Record(Merged({video, *frames}), kAac.codec);
    EXPECT_TRUE(SoundOf(path_) == sound);
  }
}

TEST_P(Mp4Writer, KeepsOneAudioTrackThroughChangesOfCodec) {
  const Frames video = Video(25);
  for (const auto& [first, second] : {std::pair(kG711, kAac), std::pair(kAac, kG711)}) {
    const Frames heads = {Head(VideoCodec(), second.codec, StampAt(1.6)),
                          Head(VideoCodec(), first.codec, StampAt(3.1))};
    Record(Merged({video, heads, ToneFrames(first, 0.5, 1.5), ToneFrames(second, 2, 3), ToneFrames(first, 3.5, 4.5)}),
           first.codec);

    const uint32_t rate = first.track_rate();
    EXPECT_THAT(TracksOf(path_), ElementsAre(VideoTrack(), "mp4a," + std::to_string(rate) + ",1"));
    EXPECT_EQ(ComplaintsAbout(path_), "");
    const Pcm pcm = SoundOf(path_);
    ASSERT_THAT(EdgesOf(pcm, rate), Pointwise(DoubleNear(first.frame_seconds()), {0.5, 1.5, 2.0, 3.0, 3.5, 4.5}));
    EXPECT_NEAR(Pitch(PcmView(pcm).subspan(rate * 22 / 10, rate / 2), rate), kHz, 5);
  }
}

TEST_P(Mp4Writer, KeepsSoundThatIsStampedBackAtAChangeOfCodec) {
  // Each packet arrives at its own time, and the new codec's come stamped 0.2 s back.
  const Frames g711 = ToneFrames(kG711, 1.5, 2.5);
  Frames frames =
      Merged({Video(75), ToneFrames(kAac, 0.5, 1.5), {Head(VideoCodec(), kG711.codec, StampAt(1.5))}, g711});
  for (Frame& frame : frames) {
    if (frame.type == ZOVORURE_FRAME_AUDIO && frame.stamp >= g711[0].stamp && frame.data.size() == g711[0].data.size())
      frame.stamp -= 200'000;
  }
  Record(frames, kAac.codec);
  // Laid behind the sound before it.
  EXPECT_THAT(EdgesOf(SoundOf(path_), kAac.rate), Pointwise(DoubleNear(kAac.frame_seconds()), {0.5, 1.5, 1.5, 2.5}));
}

TEST_P(Mp4Writer, ShowsEachGpsLineFromItsPictureToTheNextLine) {
  const Frame binary = {ZOVORURE_FRAME_USER_DATA, StampAt(1), {1, 2, 3}};
  Record(Merged({Video(75), {Gps(10, -1), Gps(11, 0.4), binary, Gps(12, 1.41), Gps(13, 1.42)}}));

  EXPECT_THAT(TracksOf(path_), ElementsAre(VideoTrack(), "tx3g"));
  EXPECT_THAT(TextOf(path_), ElementsAre("00:00:00,400 --> 00:00:01,400 12:00:11 UTC 52.500000 N 13.250000 E",
                                         "00:00:01,400 --> 00:00:01,401 12:00:12 UTC 52.500000 N 13.250000 E",
                                         "00:00:01,401 --> 00:00:03,000 12:00:13 UTC 52.500000 N 13.250000 E"));
}

TEST_P(Mp4Writer, StartsAtTheFirstUsableIFrameAndIsFinishedByItsDestructor) {
  const Frames video = Video(3);
  Frame without_sets = {ZOVORURE_FRAME_I, kStart - kSecond, video[1].data};
  ASSERT_EQ(writer_->OpenWriterEx(path_), 0u);
  EXPECT_TRUE(Write(video[1]));
  EXPECT_TRUE(Write({ZOVORURE_FRAME_AUDIO, kStart, Data(8000)}));
  EXPECT_FALSE(Write(video[0])) << "there is no head yet";
  ASSERT_TRUE(Write(Head(VideoCodec(), kG711.codec)));
  EXPECT_FALSE(Write(without_sets));
  EXPECT_FALSE(Write(video[1]));

  EXPECT_TRUE(Write(video[0]));
  EXPECT_FALSE(Write({ZOVORURE_FRAME_P, kStart, Data(100, 7)})) << "it holds no unit";
  EXPECT_FALSE(Write(Head(IsH265() ? ZOVORURE_VIDEO_H264 : ZOVORURE_VIDEO_H265, kG711.codec)));
  EXPECT_FALSE(Write(video[1]));
  EXPECT_TRUE(Write(Head(VideoCodec(), kG711.codec)));
  EXPECT_TRUE(Write(video[1]));
  writer_.reset();

  EXPECT_THAT(TracksOf(path_), ElementsAre(VideoTrack()));
  EXPECT_THAT(TimesOf(SamplesOf(path_, 'v')), ElementsAre(0, 0.04));
  EXPECT_EQ(ComplaintsAbout(path_), "");
}

TEST_P(Mp4Writer, LeavesAMovieWithoutTracksWhenNothingCame) {
  Record({});
  EXPECT_THAT(TracksOf(path_), ElementsAre());
}

// The file that the open makes waits for the head to choose how it is written; a disk that refuses writes meanwhile and
// takes them again from the first picture on costs nothing.
TEST_P(Mp4Writer, KeepsEveryPictureWhenTheDiskRefusedWritesAtTheHead) {
  const Frames video = Video(3);
  ASSERT_TRUE(writer_->OpenWriter(path_));
  {
    const FullDisk disk(60);  // room for a file type box and two free boxes, not for a movie box
    ASSERT_TRUE(Write(Head(VideoCodec(), kG711.codec)));
  }
  for (const Frame& frame : video) ASSERT_TRUE(Write(frame));
  EXPECT_TRUE(writer_->CloseWriter());
  EXPECT_EQ(SamplesOf(path_, 'v').size(), video.size());
  EXPECT_EQ(ComplaintsAbout(path_), "");
}

// A close that the disk refuses leaves the file open, refusing frames, and the next close finishes the plain movie.
TEST_P(Mp4Writer, GoesOnWithACloseThatTheDiskRefusedOnceItTakesIt) {
  const Frames video = Video(3);
  ASSERT_TRUE(writer_->OpenWriter(path_));
  ASSERT_TRUE(Write(Head(VideoCodec(), kG711.codec)));
  for (const Frame& frame : video) ASSERT_TRUE(Write(frame));
  {
    const FullDisk disk(std::filesystem::file_size(path_) + 8);
    EXPECT_FALSE(writer_->CloseWriter());
    EXPECT_TRUE(writer_->IsCloseUnfinished());
    EXPECT_FALSE(Write(video[0]));
  }
  EXPECT_TRUE(writer_->CloseWriter());
  EXPECT_FALSE(writer_->IsCloseUnfinished());
  std::vector<std::string> boxes;
  for (const Mp4Box& box : TopBoxesOf(path_)) boxes.push_back(box.type);
  EXPECT_THAT(boxes, ElementsAre("ftyp", "free", "mdat", "moov"));
  EXPECT_EQ(SamplesOf(path_, 'v').size(), video.size());
  EXPECT_EQ(ComplaintsAbout(path_), "");
}

TEST_P(Mp4Writer, SurvivesWildStampsAndBrokenFramesInSilence) {
  const Frames video = Video(5);
  const Frames sound = Merged({ToneFrames(kG711, 0, 0.1), ToneFrames(kAac, 0, 0.2), {Gps(10, 0)}});
  const uint64_t steps[] = {0, 20'000, kSecond, 100 * kSecond, 5 * kHour, -kSecond, -5 * kHour, 1ULL << 63};
  std::mt19937 random(1);
  testing::internal::CaptureStderr();
  for (int round = 0; round < 40; ++round) {
    EXPECT_TRUE(writer_->OpenWriter(path_));
    uint64_t stamp = round % 2 ? 0 : UINT64_MAX;
    for (int i = 0; i < 100; ++i) {
      if (i % 20 == 0) Write(Head(VideoCodec(), random() % 27));
      Frame frame = random() % 2 ? video[random() % video.size()] : sound[random() % sound.size()];
      if (random() % 2) frame.data[random() % std::min<size_t>(frame.data.size(), 80)] = random();
      if (random() % 8 == 0) frame.data.resize(random() % frame.data.size());
      frame.stamp = stamp += steps[random() % std::size(steps)];
      Write(frame);
    }
    writer_->CloseWriter();  // which fails when a broken frame waited, and finishes the file all the same
    EXPECT_LT(std::filesystem::file_size(path_), 300'000u);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Mp4WriterFactory, WantsANameBeforeTheExtension) {
  for (const auto& [path, mp4] : {std::pair("a.MP4", true), {".mp4", false}, {"a.mp4.dat", false}}) {
    EXPECT_EQ(dynamic_cast<CRecWriterMp4*>(CRecWriter::CreateRecWriter(path).get()) != nullptr, mp4) << path;
  }
}

TEST(Mp4Muxer, ChoosesTheNearestRateIndex) {
  for (const auto& [rate, index] :
       {std::pair(44100, 4u), {22050, 7u}, {7350, 11u}, {92017, 0u}, {92016, 1u}, {0, 11u}}) {
    EXPECT_EQ(CMp4Muxer::SampleRateIndex(rate), index);
  }
  EXPECT_THAT(AacConfig::LowComplexity(8000, 1).bytes, ElementsAre(0x15, 0x88));
  EXPECT_THAT(AacConfig::LowComplexity(16000, 1).bytes, ElementsAre(0x14, 0x08));
}

TEST(Mp4Muxer, KeepsParameterSetsInTheTrackAndStoresProperties) {
  const TempDir dir;
  const std::string path = dir / "a.mp4";
  const Data frame = MakeClip({.frames = 1}).frames[0].data;
  Data sample;
  for (AnnexBReader reader(frame); const auto unit = reader.Next();) {
    if (const int type = unit->front() & 0x1F; type == 7 || type == 8) continue;
    for (const int shift : {24, 16, 8, 0}) sample.push_back(static_cast<uint8_t>(unit->size() >> shift));
    sample.insert(sample.end(), unit->begin(), unit->end());
  }

  CMp4Muxer muxer;
  EXPECT_FALSE(muxer.WriteVideo(frame, 0, true));
  ASSERT_TRUE(muxer.Create(path));
  ASSERT_TRUE(muxer.WriteVideo(frame, kStart, true));
  muxer.SetEsConfig(Data{0x14, 0x08});
  muxer.SetEsConfig(Data{0x15, 0x88, 0});
  ASSERT_TRUE(muxer.WriteAudio(ToneFrames(kAac, 0, 0.1)[1].data, kStart));
  EXPECT_TRUE(muxer.SetBytesProperty("camera", Data{'g', 'a', 't', 'e'}));
  EXPECT_TRUE(muxer.SetIntegerProperty("channel", 12));
  ASSERT_TRUE(muxer.Close());

  EXPECT_THAT(TracksOf(path), ElementsAre("avc1,320,240", "mp4a,16000,1"));
  const Mp4Sample stored = SamplesOf(path, 'v').at(0);
  EXPECT_TRUE(std::ranges::equal(Bytes(ReadFile(path)).subspan(stored.position, stored.size), sample));
  EXPECT_EQ(OutputOf({"ffprobe", "-v", "error", "-show_entries", "format_tags=camera,channel", "-of", "csv=p=0", path}),
            "gate,12\n");
}

}  // namespace
}  // namespace davoravevor
