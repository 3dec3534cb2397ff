#pragma once

#include "platform/bytes.h"
#include "platform/samples.h"

// ITU-T G.711. A negative sample is coded by its magnitude: -x has the code of +x without the sign bit.
namespace davoravevor {

uint8_t G711_LinearToAlawSample(int16_t sample);
uint8_t G711_LinearToUlawSample(int16_t sample);
int16_t G711_AlawToLinearSample(uint8_t code);
int16_t G711_UlawToLinearSample(uint8_t code);

// One code for each sample. They convert as many as fit, and give that count.
size_t G711_LinearToAlaw(Samples in, MutableBytes out);
size_t G711_LinearToUlaw(Samples in, MutableBytes out);
size_t G711_AlawToLinear(Bytes in, MutableSamples out);
size_t G711_UlawToLinear(Bytes in, MutableSamples out);

// The standard's conversions from one law to the other.
uint8_t G711_UlawToAlaw(uint8_t code);
uint8_t G711_AlawToUlaw(uint8_t code);

}  // namespace davoravevor
