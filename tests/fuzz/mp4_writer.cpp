// The MP4 writer. The input is a series of calls, each a Call and a chunk. Whatever they hold, the file must close and
// libavformat must find the pictures in it. The close may fail only for a piece of sound that waited for the clock and
// then couldn't be written: its call said only that it was taken.

#include <cstdio>
#include <functional>
#include <map>
#include <numeric>

#include "fuzz/audio_frames.h"
#include "platform/annex_b.h"
#include "recfile/rec_writer.h"
#include "support/video_clip.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace davoravevor::test {
namespace {

enum Kind : uint8_t { kHead, kIFrame, kPFrame, kAudio, kUserData, kSentence, kKinds };

struct Call {
  uint8_t kind;
  uint8_t scale;  // of the step from the last stamp, as a power of two
  int16_t step_ms;
};

// The checksum of a GPS sentence is more than the search would hit upon.
Buffer ToSentence(Bytes fields) {
  char end[8];
  std::snprintf(end, sizeof end, "*%02X\r\n", std::accumulate(fields.begin(), fields.end(), 0, std::bit_xor()));
  return Seed().AddText("$").Add(fields).AddText(end).bytes;
}

// Any slice of H.265; for H.264 one of type 1 or 5.
bool HasSlice(Bytes frame, bool h265) {
  for (AnnexBReader reader(frame); const auto unit = reader.Next();) {
    const uint8_t head = unit->front();
    if (h265 ? (head & 0x40) == 0 : (head & 0x1B) == 1) return true;
  }
  return false;
}

int CountPictures(const std::string& path) {
  AVFormatContext* file = nullptr;
  AVDictionary* options = nullptr;
  av_dict_parse_string(&options, "fflags=noparse+nofillin:ignore_editlist=1", "=", ":", 0);
  const int result = avformat_open_input(&file, path.c_str(), av_find_input_format("mp4"), &options);
  av_dict_free(&options);
  if (result < 0) return 0;

  int pictures = 0;
  std::map<int, int64_t> last_times;
  AVPacket* packet = av_packet_alloc();
  for (; av_read_frame(file, packet) == 0; av_packet_unref(packet)) {
    FUZZ_CHECK((packet->flags & AV_PKT_FLAG_CORRUPT) == 0);
    int64_t& last_time = last_times.try_emplace(packet->stream_index, INT64_MIN).first->second;
    FUZZ_CHECK(packet->dts > last_time);
    last_time = packet->dts;
    pictures += file->streams[packet->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
  }
  av_packet_free(&packet);
  avformat_close_input(&file);
  return pictures;
}

}  // namespace

void Fuzz(FuzzInput input) {
  const std::string path = ScratchPath("recording.mp4");
  const auto writer = CRecWriter::CreateRecWriter(path);
  FUZZ_CHECK(writer->OpenWriter(path));

  uint64_t stamp = 1'000'000;
  bool h265 = false, steady = true, started = false, sound = false;
  int most_pictures = 0, least_pictures = 0;  // only a picture whose stamp goes back may be dropped in silence
  for (int calls = 0; calls < 64 && !input.empty(); ++calls) {
    const auto call = input.Take<Call>();
    const Buffer chunk = input.TakeChunk();
    stamp += static_cast<uint64_t>(call.step_ms * 1000) << call.scale % 64;
    steady &= call.step_ms >= 0 && call.scale == 0;

    switch (const int kind = call.kind % kKinds) {
      case kHead: {
        auto head = FuzzInput(chunk).Take<StreamAttr>();
        head.magic = ZOVORURE_STREAM_ATTR_MAGIC;
        if (writer->SetFileHead(BytesOf(head))) h265 = IsH265Codec(head.video_codec);
        break;
      }
      case kIFrame:
      case kPFrame:
        if (!writer->WriteFrame(kind == kIFrame ? ZOVORURE_FRAME_I : ZOVORURE_FRAME_P, stamp, chunk, nullptr)) break;
        started |= kind == kIFrame;
        most_pictures += started;
        least_pictures += started && steady && HasSlice(chunk, h265);
        break;
      case kAudio:
        sound |= writer->WriteFrame(ZOVORURE_FRAME_AUDIO, stamp, chunk, nullptr);
        break;
      default:
        writer->WriteFrame(ZOVORURE_FRAME_USER_DATA, stamp, kind == kSentence ? ToSentence(chunk) : chunk, nullptr);
    }
  }

  FUZZ_CHECK(writer->CloseWriter() || least_pictures == 0 || sound);
  const int pictures = CountPictures(path);
  FUZZ_CHECK(pictures >= least_pictures && pictures <= most_pictures);
}

std::vector<Seed> MakeSeeds() {
  constexpr std::string_view kSentences[] = {
      "GPRMC,081502,A,5230.600,N,01323.400,E,10.0,271.3,290224,,",
      "GNGGA,081503.00,5230.600,S,01323.400,W,1,08,0.9,34.0,M,46.9,M,,",
      "GPGSV,1,1,00",
  };

  std::vector<Seed> seeds;
  for (const uint32_t video_codec : {ZOVORURE_VIDEO_H264, ZOVORURE_VIDEO_H265}) {
    const ClipCodec codec = IsH265Codec(video_codec) ? ClipCodec::kH265 : ClipCodec::kH264;
    const VideoClip clip = MakeClip({.codec = codec, .width = 64, .height = 64, .frames = 3, .source = "color=c=red"});
    for (const uint32_t audio_codec : {ZOVORURE_AUDIO_AAC_16000, ZOVORURE_AUDIO_VOICE_G726_16, ZOVORURE_AUDIO_AMR}) {
      const uint32_t head[] = {0, video_codec, audio_codec};
      const std::vector<Buffer> sound = MakeAudioFrames(audio_codec);
      Seed& seed = seeds.emplace_back().AddValue(Call{kHead, 0, 0}).AddChunk(BytesOf(head));
      for (size_t i = 0; i < 3; ++i) {
        seed.AddValue(Call{clip.frames[i].key ? kIFrame : kPFrame, 0, 40}).AddChunk(clip.frames[i].data);
        seed.AddValue(Call{kAudio, 0, 0}).AddChunk(sound[i]);
        seed.AddValue(Call{kSentence, 0, 0}).AddChunk(ToBytes(kSentences[i].data(), kSentences[i].size()));
      }
    }
  }
  return seeds;
}

}  // namespace davoravevor::test
