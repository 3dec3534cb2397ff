// MP4 recordings whose writing process is killed, torn or refused at one of its writes, judged by ffmpeg and GStreamer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <numeric>
#include <sstream>

#include "davoravevor/davoravevor.h"
#include "support/files.h"
#include "support/mp4_probe.h"
#include "support/process.h"
#include "support/video_clip.h"
#include "support/write_faults.h"

namespace davoravevor::test {
namespace {

using Data = std::vector<uint8_t>;

constexpr uint64_t kStart = 3'600'000'000;
constexpr int kWidth = 160, kHeight = 64, kNumberBits = 9;
constexpr double kFps = 25;
// A cut may cost what came in the last second of media before it, and no more.
constexpr double kMayLose = 1.0;

struct Frame {
  uint32_t type;
  uint64_t stamp;
  Data data;
  int picture = -1;  // its number in display order
};
using Frames = std::vector<Frame>;

enum class SoundKind { kG711, kAac };

struct Case {
  ClipCodec codec;
  int gop;
  int b_frames;
  SoundKind sound;
  double seconds;
  double sound_from = 0;    // the media time of the first sound packet
  uint32_t head_sound = 0;  // the sound codec that the head names, when it isn't the one that comes
};

std::string NameOf(const Case& c) {
  std::ostringstream name;
  name << (c.codec == ClipCodec::kH264 ? "H264" : "H265") << ", a key frame every " << c.gop << ", " << c.b_frames
       << " B-frames, " << (c.sound == SoundKind::kG711 ? "G.711" : "AAC") << " from " << c.sound_from << " s, "
       << c.seconds << " s";
  if (c.head_sound != 0) name << ", the head naming sound codec " << c.head_sound;
  return name.str();
}

// A tone that ffmpeg encodes, in packets of 20 ms for G.711 and of one ADTS frame for AAC at 16 kHz. AAC's first
// frame leads in, a frame before the start.
Frames Sound(SoundKind kind, double seconds) {
  const bool aac = kind == SoundKind::kAac;
  const std::string rate = aac ? "16000" : "8000";
  const std::string out = OutputOf({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                    "aevalsrc=0.25*sin(2*PI*440*t):s=" + rate + ":d=" + std::to_string(seconds), "-ac",
                                    "1", "-b:a", "32k", "-f", aac ? "adts" : "alaw", "-"});
  const double packet_seconds = aac ? 1024.0 / 16000 : 0.02;
  Frames frames;
  for (size_t at = 0; at < out.size();) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(out.data() + at);
    const size_t size = aac ? ((bytes[3] & 3u) << 11 | bytes[4] << 3 | bytes[5] >> 5) : 160;
    const double index = static_cast<double>(frames.size()) - (aac ? 1 : 0);
    frames.push_back({ZOVORURE_FRAME_AUDIO, kStart + static_cast<uint64_t>(std::max(index, 0.0) * packet_seconds * 1e6),
                      Data(bytes, bytes + std::min(size, out.size() - at))});
    at += size;
  }
  return frames;
}

Frames Recording(const Case& c) {
  const VideoClip clip = MakeClip({.codec = c.codec,
                                   .width = kWidth,
                                   .height = kHeight,
                                   .frames = static_cast<int>(c.seconds * kFps),
                                   .gop = c.gop,
                                   .b_frames = c.b_frames,
                                   .first_stamp = kStart,
                                   .filter = NumberingFilter()});
  StreamAttr head = {};
  head.magic = ZOVORURE_STREAM_ATTR_MAGIC;
  head.video_codec = c.codec == ClipCodec::kH264 ? ZOVORURE_VIDEO_H264 : ZOVORURE_VIDEO_H265;
  head.audio_codec = c.sound == SoundKind::kG711 ? ZOVORURE_AUDIO_G711A : ZOVORURE_AUDIO_AAC_16000;
  if (c.head_sound != 0) head.audio_codec = c.head_sound;
  const auto* head_bytes = reinterpret_cast<const uint8_t*>(&head);
  Frames frames;
  for (const ClipFrame& frame : clip.frames)
    frames.push_back({frame.type(), frame.stamp, frame.data, frame.display_index});
  Frames sound = Sound(c.sound, c.seconds);
  std::erase_if(sound,
                [&](const Frame& frame) { return frame.stamp < kStart + static_cast<uint64_t>(c.sound_from * 1e6); });
  frames.insert(frames.end(), sound.begin(), sound.end());
  // Each picture comes when it is sent, which is its display time only without B-frames: in decoding order, a frame
  // apart.
  for (size_t i = 0; i < clip.frames.size(); ++i) frames[i].stamp = kStart + static_cast<uint64_t>(i * 1e6 / kFps);
  std::ranges::stable_sort(frames, {}, &Frame::stamp);
  for (size_t i = 0, video = 0; i < frames.size(); ++i) {
    if (frames[i].picture >= 0) frames[i].stamp = clip.frames[video++].stamp;
  }
  frames.insert(frames.begin(), {ZOVORURE_FRAME_STREAM_ATTR, 0, Data(head_bytes, head_bytes + sizeof head)});
  return frames;
}

void WriteFrames(const std::string& path, const Frames& frames) {
  Data bytes;
  for (const Frame& frame : frames) {
    const auto length = static_cast<uint32_t>(frame.data.size());
    for (const auto& [value, size] :
         {std::pair<const void*, size_t>{&frame.type, 4}, {&frame.stamp, 8}, {&length, 4}}) {
      const auto* from = static_cast<const uint8_t*>(value);
      bytes.insert(bytes.end(), from, from + size);
    }
    bytes.insert(bytes.end(), frame.data.begin(), frame.data.end());
  }
  WriteFile(path, bytes);
}

// The numbers of the pictures that ffmpeg decodes, in the order that it gives them; none when it can't read the file.
template <typename Bytes>
std::vector<int> NumbersOf(const Bytes& pictures) {
  std::vector<int> numbers;
  const size_t size = size_t{kWidth} * kHeight;
  for (size_t at = 0; at + size <= pictures.size(); at += size) {
    numbers.push_back(ReadNumber(reinterpret_cast<const uint8_t*>(pictures.data() + at), kWidth, kNumberBits));
  }
  return numbers;
}

std::vector<int> PicturesOf(const std::string& path) {
  return NumbersOf(RunCommand({"ffmpeg", "-v", "error", "-i", path, "-map", "0:v:0", "-fps_mode", "passthrough", "-f",
                               "rawvideo", "-pix_fmt", "gray", "-"})
                       .out);
}

// The seconds of sound that ffmpeg decodes.
double SoundSecondsOf(const std::string& path) {
  const CommandResult result =
      RunCommand({"ffmpeg", "-v", "error", "-i", path, "-map", "0:a:0", "-f", "s16le", "-ac", "1", "-ar", "8000", "-"});
  return static_cast<double>(result.out.size()) / 2 / 8000;
}

// A pipeline from the file on. Each names the kind of stream that it takes, since one that leaves the link to the first
// stream that comes may stop for good. Stopped after a minute all the same.
void RunGst(const Command& pipeline, const std::string& path) {
  Command command = {"timeout", "-s", "KILL", "60", "gst-launch-1.0", "-q", "filesrc", "location=" + path, "!"};
  command.insert(command.end(), pipeline.begin(), pipeline.end());
  RunCommand(command);
}

// The numbers of the pictures that GStreamer decodes, in the order that it gives them.
std::vector<int> GstPicturesOf(const std::string& path) {
  const TempDir dir;
  RunGst({"decodebin", "!", "video/x-raw", "!", "videoconvert", "!", "video/x-raw,format=GRAY8", "!", "filesink",
          "location=" + dir / "pictures"},
         path);
  return NumbersOf(ReadFile(dir / "pictures"));
}

// The seconds of sound that GStreamer decodes.
double GstSoundSecondsOf(const std::string& path) {
  const TempDir dir;
  RunGst({"decodebin", "!", "audio/x-raw", "!", "audioconvert", "!", "audioresample", "!",
          "audio/x-raw,format=S16LE,rate=8000,channels=1", "!", "filesink", "location=" + dir / "sound"},
         path);
  return static_cast<double>(ReadFile(dir / "sound").size()) / 2 / 8000;
}

struct Cut {
  TracedRun run;
  std::vector<int> results;  // of the frames whose calls returned, and of the close
  std::string path;
};

// A finished file is a plain movie: one movie box without fragments, behind the media data.
void ExpectPlain(const std::string& path) {
  std::vector<std::string> types;
  for (const Mp4Box& box : TopBoxesOf(path)) {
    types.push_back(box.type);
    if (box.type == "moov") {
      EXPECT_EQ(std::string(box.bytes.begin(), box.bytes.end()).find("mvex"), std::string::npos);
    }
  }
  EXPECT_THAT(types, testing::ElementsAre("ftyp", "free", "mdat", "moov"));
}

class Mp4Cut : public testing::Test {
 protected:
  Cut Record(const Frames& frames, const std::vector<WriteFault>& faults, int closes = 1) {
    const std::string path = dir_ / "cut.mp4";
    WriteFrames(dir_ / "frames", frames);
    TraceOptions options;
    options.out_path = dir_ / "out";
    Cut cut{RunWithWriteFaults({MP4_RECORDING_CHILD_PATH, dir_ / "frames", path, std::to_string(closes)}, path, faults,
                               options),
            {},
            path};
    std::istringstream out(ReadTextFile(dir_ / "out"));
    for (std::string line; std::getline(out, line);) cut.results.push_back(line.back() - '0');
    return cut;
  }

  // What has to play after a cut: every picture that had been taken a second of media before it, in order, and the
  // sound up to there, from where it began.
  static void ExpectPlays(const Frames& frames, const Cut& cut, double sound_from = 0) {
    const size_t taken = std::min(cut.results.size(), frames.size());
    uint64_t latest = kStart;
    for (size_t i = 0; i < taken; ++i) latest = std::max(latest, frames[i].stamp);
    const double cut_at = static_cast<double>(latest - kStart) / 1e6;
    int due = 0;
    for (size_t i = 0; i < taken; ++i) {
      if (frames[i].picture >= 0 && static_cast<double>(frames[i].stamp - kStart) / 1e6 <= cut_at - kMayLose) {
        due = std::max(due, frames[i].picture + 1);
      }
    }
    SCOPED_TRACE(testing::Message() << "cut at " << cut_at << " s of media, after " << taken << " frames, with " << due
                                    << " pictures due");
    // Behind those, a picture may be missing that came after the next one in decoding order.
    const std::vector<int> pictures = PicturesOf(cut.path);
    std::vector<int> first(due);
    std::iota(first.begin(), first.end(), 0);
    ASSERT_GE(pictures.size(), first.size());
    EXPECT_EQ(std::vector(pictures.begin(), pictures.begin() + due), first);
    EXPECT_TRUE(std::ranges::is_sorted(pictures) && std::ranges::adjacent_find(pictures) == pictures.end())
        << testing::PrintToString(pictures);
    const std::vector<int> gst_pictures = GstPicturesOf(cut.path);
    ASSERT_GE(gst_pictures.size(), first.size());
    EXPECT_EQ(std::vector(gst_pictures.begin(), gst_pictures.begin() + due), first);
    EXPECT_TRUE(std::ranges::is_sorted(gst_pictures) && std::ranges::adjacent_find(gst_pictures) == gst_pictures.end())
        << testing::PrintToString(gst_pictures);
    if (due > 0) {
      EXPECT_GE(SoundSecondsOf(cut.path), cut_at - sound_from - kMayLose - kSoundSlack);
      EXPECT_GE(GstSoundSecondsOf(cut.path), cut_at - sound_from - kMayLose - kSoundSlack);
    }
  }

  // A file that was finished holds every picture and all the sound, as a plain movie.
  static void ExpectWhole(const Frames& frames, const Cut& cut, double sound_lost = 0) {
    int pictures = 0;
    for (const Frame& frame : frames) pictures += frame.picture >= 0 ? 1 : 0;
    std::vector<int> all(pictures);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(cut.results.back(), 1);
    EXPECT_EQ(PicturesOf(cut.path), all);
    EXPECT_EQ(GstPicturesOf(cut.path), all);
    const double sound = static_cast<double>(pictures) / kFps - kSoundSlack - sound_lost;
    EXPECT_GE(SoundSecondsOf(cut.path), sound);
    EXPECT_GE(GstSoundSecondsOf(cut.path), sound);
    ExpectPlain(cut.path);
  }

  // The writes of the close, counted back from the last: a kill before one of them leaves every frame's call returned.
  // Each such cut is judged on the way.
  size_t CloseWrites(const Frames& frames, size_t writes) {
    size_t count = 0;
    for (; count < writes; ++count) {
      const Cut cut = Record(frames, {WriteFault::Kill(writes - 1 - count)});
      if (cut.results.size() < frames.size()) break;
      SCOPED_TRACE("a cut before the close's write " + std::to_string(writes - 1 - count));
      ExpectPlays(frames, cut);
    }
    return count;
  }

  // The sound that the AAC encoder holds back at a cut, or at the end.
  static constexpr double kSoundSlack = 0.25;
  static constexpr double kAacFrame = 1024.0 / 8000;

  TempDir dir_;
};

TEST_F(Mp4Cut, EveryWriteOfAShortRecordingCutOrTornPlaysAllButItsLastSecond) {
  const Case c = {ClipCodec::kH264, 25, 0, SoundKind::kG711, 3};
  const Frames frames = Recording(c);
  const Cut whole = Record(frames, {});
  ASSERT_EQ(whole.run.status, 0);
  ExpectWhole(frames, whole);
  for (size_t write = 0; write < whole.run.writes; ++write) {
    for (const WriteFault& fault : {WriteFault::Kill(write), WriteFault::TearShort(write, 3)}) {
      SCOPED_TRACE(NameOf(c) + (fault.kind == WriteFault::Kind::kKill ? ", killed before write " : ", torn write ") +
                   std::to_string(write) + " of " + std::to_string(whole.run.writes));
      const Cut cut = Record(frames, {fault});
      ASSERT_EQ(cut.run.status, 128 + SIGKILL);
      ExpectPlays(frames, cut);
    }
  }
}

// Every fortieth write, and each of the close's, cut and torn.
TEST_F(Mp4Cut, CutsPlayAllButTheirLastSecondWhateverTheCodecsAndKeyFrames) {
  const Case cases[] = {
      {ClipCodec::kH264, 250, 2, SoundKind::kAac, 11},
      {ClipCodec::kH265, 250, 2, SoundKind::kG711, 11},
      {ClipCodec::kH265, 25, 0, SoundKind::kAac, 4},
      {ClipCodec::kH264, 25, 2, SoundKind::kG711, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(NameOf(c));
    const Frames frames = Recording(c);
    const Cut whole = Record(frames, {});
    ASSERT_EQ(whole.run.status, 0);
    ExpectWhole(frames, whole);
    const size_t close_writes = CloseWrites(frames, whole.run.writes);
    EXPECT_GE(close_writes, 6U);
    for (size_t write = 7; write < whole.run.writes; write += write + close_writes < whole.run.writes ? 40 : 1) {
      for (const WriteFault& fault : {WriteFault::Kill(write), WriteFault::TearShort(write, 5)}) {
        SCOPED_TRACE((fault.kind == WriteFault::Kind::kKill ? "killed before write " : "torn write ") +
                     std::to_string(write) + " of " + std::to_string(whole.run.writes));
        ExpectPlays(frames, Record(frames, {fault}));
      }
    }
  }
}

// Sound whose first packet comes well after the first fragment is in the fragments all the same, when the head names
// its codec: cut an eighth of the way apart. Sound that never comes leaves the closed file without a sound track.
TEST_F(Mp4Cut, SoundThatBeginsLatePlaysInACutFile) {
  const Case cases[] = {
      {ClipCodec::kH264, 25, 0, SoundKind::kG711, 7, 0.6}, {ClipCodec::kH264, 25, 0, SoundKind::kAac, 7, 0.6},
      {ClipCodec::kH265, 25, 2, SoundKind::kG711, 7, 2},   {ClipCodec::kH264, 25, 2, SoundKind::kAac, 7, 2},
      {ClipCodec::kH264, 25, 0, SoundKind::kG711, 8, 5},   {ClipCodec::kH265, 25, 0, SoundKind::kAac, 8, 5},
      {ClipCodec::kH264, 25, 0, SoundKind::kAac, 4, 99},  // none comes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(NameOf(c));
    const Frames frames = Recording(c);
    const Cut whole = Record(frames, {});
    ASSERT_EQ(whole.run.status, 0);
    ExpectWhole(frames, whole, c.sound_from);
    if (c.sound_from >= c.seconds) {
      EXPECT_EQ(OutputOf({"ffprobe", "-v", "error", "-select_streams", "a", "-show_entries", "stream=index", "-of",
                          "csv=p=0", whole.path}),
                "")
          << "a sound track without sound";
    }
    for (size_t eighth = 2; eighth < 8; ++eighth) {
      const size_t write = whole.run.writes * eighth / 8;
      SCOPED_TRACE("killed before write " + std::to_string(write) + " of " + std::to_string(whole.run.writes));
      ExpectPlays(frames, Record(frames, {WriteFault::Kill(write)}), c.sound_from);
    }
  }
}

// AAC whose frames have another rate than the head says isn't put into a track of the head's rate: a cut file plays
// its pictures, and the closed file all of its sound.
TEST_F(Mp4Cut, AacOfAnotherRateThanTheHeadSaysIsOnlyInTheClosedFile) {
  const Case c = {ClipCodec::kH264, 25, 0, SoundKind::kAac, 6, 2, ZOVORURE_AUDIO_AAC_8000};
  const Frames frames = Recording(c);
  const Cut whole = Record(frames, {});
  ASSERT_EQ(whole.run.status, 0);
  ExpectWhole(frames, whole, c.sound_from);
  const Cut cut = Record(frames, {WriteFault::Kill(whole.run.writes * 7 / 8)});
  ExpectPlays(frames, cut, c.seconds);
  // A sound track of the cut file holds no packet, or says the rate of its frames.
  const std::string probed =
      OutputOf({"ffprobe", "-v", "error", "-count_packets", "-select_streams", "a", "-show_entries",
                "stream=sample_rate,nb_read_packets", "-of", "csv=p=0", cut.path});
  std::istringstream tracks(probed);
  for (std::string track; std::getline(tracks, track);) {
    const size_t comma = track.find(',');
    ASSERT_NE(comma, std::string::npos) << probed;
    if (std::atoi(track.c_str() + comma + 1) > 0) {
      EXPECT_EQ(track.substr(0, comma), "16000") << probed;
    }
  }
}

// Every picture a key frame, so that a lost one costs only itself.
TEST_F(Mp4Cut, AFullDiskCostsOnlyTheFramesThatItRefused) {
  const Case c = {ClipCodec::kH264, 1, 0, SoundKind::kG711, 3};
  const Frames frames = Recording(c);
  const Cut whole = Record(frames, {});
  ASSERT_EQ(whole.run.status, 0);
  std::vector<int> all;
  for (const Frame& frame : frames) {
    if (frame.picture >= 0) all.push_back(frame.picture);
  }

  // Refused once mid-way, and taken again at the next write.
  for (size_t write = whole.run.writes / 2; write < whole.run.writes / 2 + 12; ++write) {
    SCOPED_TRACE("write " + std::to_string(write) + " refused");
    const Cut cut = Record(frames, {WriteFault::Fail(write)});
    ASSERT_EQ(cut.results.size(), frames.size() + 1);
    std::vector<int> kept = all;
    for (size_t i = 0; i < frames.size(); ++i) {
      if (cut.results[i] == 0) std::erase(kept, frames[i].picture);
    }
    EXPECT_LE(std::ranges::count(cut.results, 0), 1);
    EXPECT_EQ(cut.results.back(), 1);
    EXPECT_EQ(PicturesOf(cut.path), kept);
    ExpectPlain(cut.path);
  }

  // A close that fails at any of its writes is tried again, and finishes the file.
  const size_t close_writes = CloseWrites(frames, whole.run.writes);
  for (size_t write = whole.run.writes - close_writes; write < whole.run.writes; ++write) {
    SCOPED_TRACE("the close's write " + std::to_string(write) + " refused");
    const Cut cut = Record(frames, {WriteFault::Fail(write)}, 2);
    ASSERT_EQ(cut.results.size(), frames.size() + 2);
    EXPECT_EQ(cut.results[frames.size()], 0);
    ExpectWhole(frames, cut, kAacFrame);  // which the transcoder wrote at the close, when its write was refused
  }

  // A close that can't be finished leaves what the fragments hold.
  std::vector<WriteFault> refused;
  for (size_t write = whole.run.writes - close_writes; write < whole.run.writes + 20; ++write) {
    refused.push_back(WriteFault::Fail(write));
  }
  const Cut unfinished = Record(frames, refused, 3);
  EXPECT_THAT(std::vector(unfinished.results.begin() + static_cast<ptrdiff_t>(frames.size()), unfinished.results.end()),
              testing::ElementsAre(0, 0, 0));
  ExpectPlays(frames, unfinished);
}

}  // namespace
}  // namespace davoravevor::test
