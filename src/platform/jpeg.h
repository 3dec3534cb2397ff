#pragma once

#include <cstdint>

namespace davoravevor {

using JpegOutput = void (*)(void* context, uint8_t byte);

// Encodes top-down rows of blue, green and red bytes as a baseline JPEG without chroma down-sampling. False for
// unusable arguments and when memory runs out.
bool EncodeJpeg(JpegOutput output, void* context, const uint8_t* pixels, uint32_t width, uint32_t height, int quality,
                const char* comment);

}  // namespace davoravevor
