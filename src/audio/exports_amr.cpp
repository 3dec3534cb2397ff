// The AMR-NB codec functions.

#include <algorithm>
#include <utility>

#include "audio/codecs/amr.h"
#include "davoravevor/davoravevor.h"
#include "foundation/handle.h"

using namespace davoravevor;

namespace {

// Whatever OpenHandle reports other than ZOVORURE_OK comes out as AMR_ERROR_INIT.
template <typename Codec, typename... Args>
uint32_t Init(void** handle, Args... args) {
  if (!handle) return AMR_ERROR_HANDLE;
  const auto init = [&](Codec& codec) { return codec.Init(args...); };
  return OpenHandle<Codec>(handle, init) == ZOVORURE_OK ? 0 : AMR_ERROR_INIT;
}

template <typename Codec>
void Exit(void** handle) {
  // The caller's handle becomes null before the object is deleted, so it isn't left pointing at
  // freed memory.
  if (handle) delete ObjectOf<Codec>(std::exchange(*handle, nullptr));
}

// The first null in the order handle, input, output decides the error; 0 means that none is null.
uint32_t CheckPointers(const void* handle, const void* in, const void* out) {
  return !handle ? AMR_ERROR_HANDLE : !in ? AMR_ERROR_INPUT : !out ? AMR_ERROR_OUTPUT : 0;
}

}  // namespace

uint32_t AMR_Decode_Init(AMR_Decoder** handle) {
  return Init<CAmrDecoder>(handle);
}

uint32_t AMR_Decode_Frame(AMR_Decoder* handle, const uint8_t* frame, int16_t* pcm, uint32_t format) {
  if (const uint32_t error = CheckPointers(handle, frame, pcm)) return error;
  if (format > AMR_FORMAT_IF2) return AMR_ERROR_FORMAT;

  const auto layout = static_cast<AmrFrameFormat>(format);
  // The first byte alone sets the length of the span, so `frame` must hold that many bytes.
  // AMR_Unpack gives nothing only for a span shorter than the type needs, which is why the result
  // is used without a test.
  const auto unpacked = AMR_Unpack({frame, AmrFrameLength(frame[0], layout)}, layout);
  return ObjectOf<CAmrDecoder>(handle)->Decode(*unpacked, AmrSamples(pcm, AMR_FRAME_SAMPLES)) ? 0 : AMR_ERROR_DECODER;
}

void AMR_Decode_Exit(AMR_Decoder** handle) {
  Exit<CAmrDecoder>(handle);
}

uint32_t AMR_Encode_Init(AMR_Encoder** handle, int16_t dtx) {
  return Init<CAmrEncoder>(handle, dtx != 0);
}

// The return value is either the number of bytes written or an error code.
uint32_t AMR_Encode_Frame(AMR_Encoder* handle, int16_t* pcm, uint8_t* out, uint32_t mode, uint32_t format) {
  if (const uint32_t error = CheckPointers(handle, pcm, out)) return error;
  // Mode 8, kAmrSid itself, still passes.
  if (mode > kAmrSid) return AMR_ERROR_MODE;
  if (format > AMR_FORMAT_IF2) return AMR_ERROR_FORMAT;

  const auto frame = ObjectOf<CAmrEncoder>(handle)->Encode(AmrSamples(pcm, AMR_FRAME_SAMPLES), mode);
  if (!frame) return AMR_ERROR_ENCODER;
  AmrFrameBytes room;
  const Bytes bytes = AMR_Pack(*frame, static_cast<AmrFrameFormat>(format), &room);
  // Packing goes through `room`, so `out` needs space for this frame's length only, not for
  // AMR_MAX_FRAME_BYTES.
  std::ranges::copy(bytes, out);
  return static_cast<uint32_t>(bytes.size());
}

void AMR_Encode_Exit(AMR_Encoder** handle) {
  Exit<CAmrEncoder>(handle);
}
