// The decoder and encoder objects.

#include <algorithm>

#include "audio/audio_decoder.h"
#include "audio/audio_encoder.h"
#include "audio/audio_head.h"
#include "davoravevor/davoravevor.h"
#include "foundation/handle.h"

using namespace davoravevor;

namespace {

constexpr auto Decoder = ObjectOf<CAudioDecoder>;
constexpr auto Encoder = ObjectOf<CAudioEncoder>;

int HandOver(Bytes frame, void* out, uint32_t* out_bytes) {
  std::ranges::copy(frame, static_cast<uint8_t*>(out));
  *out_bytes = static_cast<uint32_t>(frame.size());
  return frame.empty() ? ZOVORURE_ERROR : ZOVORURE_OK;
}

}  // namespace

uint32_t ZOVORURE_GetAacSampleRate(uint32_t codec) {
  return GetAacSampleRate(codec);
}

int ZOVORURE_OpenAudioDecoder(ZOVORURE_AudioDecoder** handle) {
  return OpenHandle<CAudioDecoder>(handle, [](CAudioDecoder& decoder) { return decoder.Open(); });
}

int ZOVORURE_AudioDecoderHead(ZOVORURE_AudioDecoder* handle, const AudioHead* head, uint32_t bytes) {
  return Guarded(Decoder(handle), [&](CAudioDecoder& decoder) {
    const auto parsed = ParseAudioHead(ToBytes(head, bytes));
    if (!parsed) return ZOVORURE_ERROR;
    decoder.DecoderHead(*parsed);
    return ZOVORURE_OK;
  });
}

int ZOVORURE_AudioDecoderWaveFormat(ZOVORURE_AudioDecoder* handle, uint32_t* channels, uint32_t* rate,
                                    uint32_t* bytes_per_second, uint32_t* bits_per_sample) {
  if (!channels || !rate || !bytes_per_second || !bits_per_sample) return ZOVORURE_ERROR;
  return Guarded(Decoder(handle), [&](CAudioDecoder& decoder) {
    const auto format = decoder.GetWaveFormat();
    if (!format) return ZOVORURE_NOT_DONE;
    *channels = format->nChannels;
    *rate = format->nSamplesPerSec;
    *bytes_per_second = format->nAvgBytesPerSec;
    *bits_per_sample = format->wBitsPerSample;
    return ZOVORURE_OK;
  });
}

int ZOVORURE_AudioDecoderFrame(ZOVORURE_AudioDecoder* handle, const void* data, uint32_t bytes, int16_t* out,
                               uint32_t* out_bytes) {
  if (!data || !out || !out_bytes) return ZOVORURE_ERROR;
  return Guarded(Decoder(handle), [&](CAudioDecoder& decoder) {
    const size_t samples = decoder.DecoderFrame(ToBytes(data, bytes), {out, decoder.GetMaxSamples(bytes)});
    *out_bytes = static_cast<uint32_t>(samples * sizeof(int16_t));
    return ZOVORURE_OK;
  });
}

int ZOVORURE_CloseAudioDecoder(ZOVORURE_AudioDecoder* handle) {
  return CloseHandle(Decoder(handle));
}

int ZOVORURE_OpenAudioEncoder(ZOVORURE_AudioEncoder** handle, uint32_t codec) {
  return OpenHandle<CAudioEncoder>(handle, [&](CAudioEncoder& encoder) { return encoder.Open(codec, false); });
}

int ZOVORURE_AudioEncoderHead(ZOVORURE_AudioEncoder* handle, AudioHead* out, uint32_t* out_bytes) {
  if (!out || !out_bytes) return ZOVORURE_ERROR;
  return Guarded(Encoder(handle),
                 [&](CAudioEncoder& encoder) { return HandOver(BytesOf(encoder.GetEncoderHead()), out, out_bytes); });
}

int ZOVORURE_AudioEncoderFrame(ZOVORURE_AudioEncoder* handle, const void* pcm, int32_t bytes, void* out,
                               uint32_t* out_bytes) {
  if (!pcm || bytes < 0 || !out || !out_bytes) return ZOVORURE_ERROR;
  return Guarded(Encoder(handle), [&](CAudioEncoder& encoder) {
    return HandOver(encoder.EncoderFrame(ToBytes(pcm, bytes)), out, out_bytes);
  });
}

int ZOVORURE_AudioEncOneFrame(ZOVORURE_AudioEncoder* handle, const void* pcm, uint32_t* in_bytes, void* out,
                              uint32_t* out_bytes) {
  if (!pcm || !in_bytes || !out || !out_bytes) return ZOVORURE_ERROR;
  return Guarded(Encoder(handle), [&](CAudioEncoder& encoder) {
    Bytes rest = ToBytes(pcm, *in_bytes);
    const Bytes frame = encoder.EncOneFrame(&rest);
    *in_bytes -= static_cast<uint32_t>(rest.size());
    return HandOver(frame, out, out_bytes);
  });
}

int ZOVORURE_CloseAudioEncoder(ZOVORURE_AudioEncoder* handle) {
  return CloseHandle(Encoder(handle));
}
