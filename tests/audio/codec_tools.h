#pragma once

#include <string>
#include <vector>

#include "audio/codecs/adec.h"
#include "support/audio_signal.h"
#include "support/process.h"

namespace davoravevor::test {

using Data = std::vector<uint8_t>;
using Frames = std::vector<Data>;

Data Join(const Frames& frames);
Frames Split(Bytes data, size_t frame_bytes);
Frames SplitAdts(Bytes stream);

// Runs a program that turns one file into another. "IN" and "OUT" among its space-separated words stand for them.
Data Convert(const std::string& command, Bytes input);

// The options describe the input and the output.
Data Ffmpeg(const std::string& from, const std::string& to, Bytes input);
Data FfmpegEncode(PcmView pcm, const std::string& to, uint32_t rate = 8000, int channels = 1);
Pcm FfmpegDecode(Bytes data, const std::string& from);

std::unique_ptr<CADEC> OpenDecoder(AudioCodecType codec, uint32_t parameter = 0);

// Each frame gets just the room that the decoder asks for.
Pcm Decode(CADEC& decoder, const Frames& frames);
Pcm Decode(AudioCodecType codec, const Frames& frames);

// Through the library's encoder in pieces of 320 bytes: what came out of each piece that yielded something.
Frames Encode(AudioCodecType codec, PcmView pcm, bool raw = false);

}  // namespace davoravevor::test
