#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/bytes.h"

// Writes an H.265 recording with AAC sound and GPS text as MP4. A handle is for one thread at a time, and serves one
// file. The file begins with the first key frame that has its parameter sets; what comes before is refused.
namespace davoravevor {

struct Muxlet;

// How an audio frame is wrapped.
enum MuxletAudioKind : uint32_t {
  kMuxletRawAac = 16,
  kMuxletStreamAac = 32,  // may begin with an ADTS header
};

// Null when memory runs out.
Muxlet* MuxletInit();

// The three flags are reserved; pass 1, 0, 0. The rate only gives the last picture its length.
bool MuxletCreateFile(Muxlet* handle, const std::string& path, uint32_t flag1, uint32_t flag2, uint32_t flag3, int fps);

// `ms` counts from the first picture, which itself stands at 0 whatever it is given.
bool MuxletWriteVideo2File(Muxlet* handle, Bytes frame, bool key, uint32_t ms);

// `ms` counts from the first picture too, and is negative for the frame with which an encoder leads in.
bool MuxletWriteAudio2File(Muxlet* handle, Bytes frame, int64_t ms, uint32_t rate, uint32_t channels,
                           MuxletAudioKind kind);

// The rate and channels that the audio frames are likely to have, before the first comes: the file may then carry sound
// that begins late from its first fragment on.
void MuxletExpectAudio(Muxlet* handle, uint32_t rate, uint32_t channels);

// `ms` counts from the previous line, and for the first line from the first picture.
bool MuxletWriteGps2File(Muxlet* handle, std::string_view text, uint32_t ms);

// Finishes the file. False when any write has failed. While the index couldn't be written, a later call tries that
// again, and MuxletFileUnfinished says so; the file plays what its fragments hold meanwhile.
bool MuxletSaveFile(Muxlet* handle);
bool MuxletFileUnfinished(const Muxlet* handle);

// Finishes a file that wasn't saved, and frees the handle.
void MuxletExit(Muxlet* handle);

}  // namespace davoravevor
