/*
 * Turns PCM into coded frames and back, either through the library's encoders and decoders or
 * through outside programs, so that tests can hold one against the other. The programs are run by
 * Convert, on which the FFmpeg helpers build with raw 16-bit PCM on one side. Failures are
 * reported with EXPECT, so the calling test fails but runs on.
 */
#include "codec_tools.h"

#include <gtest/gtest.h>

#include <sstream>

#include "audio/codecs/adts.h"
#include "audio/codecs/aenc.h"
#include "support/files.h"

namespace davoravevor::test {

Data Join(const Frames& frames) {
  Data data;
  for (const Data& frame : frames) data.insert(data.end(), frame.begin(), frame.end());
  return data;
}

// A rest shorter than a frame is dropped. `frame_bytes` must be above zero, or the loop would not
// end.
Frames Split(Bytes data, size_t frame_bytes) {
  Frames frames;
  for (; data.size() >= frame_bytes; data = data.subspan(frame_bytes)) {
    frames.emplace_back(data.begin(), data.begin() + frame_bytes);
  }
  return frames;
}

// Ends at the first bytes that don't parse as a header, which includes the empty rest. A last
// frame shorter than its header says makes at(0) throw.
Frames SplitAdts(Bytes stream) {
  Frames frames;
  while (const auto header = ParseAdtsHeader(stream)) {
    frames.push_back(Split(stream, header->aac_frame_length).at(0));
    stream = stream.subspan(header->aac_frame_length);
  }
  return frames;
}

Data Convert(const std::string& command, Bytes input) {
  const TempDir dir;
  WriteFile(dir / "IN", input);
  Command words;
  std::istringstream text(command);
  // Just whole words are replaced, and there is no quoting, so no argument can contain a space.
  for (std::string word; text >> word;) words.push_back(word == "IN" || word == "OUT" ? dir / word : word);
  const CommandResult result = RunCommand(words);
  // Any output on stderr counts as a failure, which is why Ffmpeg asks for errors alone.
  EXPECT_EQ(result.err, "") << command;
  return ReadFile(dir / "OUT");
}

Data Ffmpeg(const std::string& from, const std::string& to, Bytes input) {
  return Convert("ffmpeg -nostdin -v error " + from + " -i IN " + to + " OUT", input);
}

Data FfmpegEncode(PcmView pcm, const std::string& to, uint32_t rate, int channels) {
  return Ffmpeg("-f s16le -ar " + std::to_string(rate) + " -ac " + std::to_string(channels), to, PcmBytes(pcm));
}

Pcm FfmpegDecode(Bytes data, const std::string& from) {
  return PcmOf(Ffmpeg(from, "-f s16le", data));
}

std::unique_ptr<CADEC> OpenDecoder(AudioCodecType codec, uint32_t parameter) {
  auto decoder = CADEC::S_InitAudioDecoder(codec);
  EXPECT_TRUE(decoder->InitDecoder(parameter)) << codec;
  return decoder;
}

// The decoder's state runs on from frame to frame and into the caller's next call. The overload
// below starts afresh each time.
Pcm Decode(CADEC& decoder, const Frames& frames) {
  Pcm pcm;
  for (const Data& frame : frames) {
    Pcm room(decoder.GetMaxSamples(frame.size()));
    pcm.insert(pcm.end(), room.begin(), room.begin() + decoder.DecoderFrame(frame, room));
  }
  return pcm;
}

Pcm Decode(AudioCodecType codec, const Frames& frames) {
  return Decode(*OpenDecoder(codec), frames);
}

Frames Encode(AudioCodecType codec, PcmView pcm, bool raw) {
  const auto encoder = CAENC::S_InitAudioEncoder(codec);
  encoder->SetRaw(raw);
  EXPECT_TRUE(encoder->InitEncoder()) << codec;
  Frames frames;
  // Samples that don't fill a last piece are lost: 4096 samples are 8192 bytes, of which 25 pieces
  // take 8000.
  for (const Data& piece : Split(PcmBytes(pcm), 320)) {
    if (Data frame; encoder->EncodeFrame(piece, &frame)) frames.push_back(frame);
  }
  return frames;
}

}  // namespace davoravevor::test
