#pragma once

#include <climits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kits/video_device/video_device.h"

// A device module that keeps its surfaces in system memory, where FFmpeg's software decoders fill them. It works as it
// is; a test that loads the module can steer and watch it through GetMemoryDevice, between calls of the decoder.
namespace davoravevor::test {

struct MemoryDevice {
  // What it offers. A mode without targets fails to list them.
  std::map<DecoderMode, std::optional<std::vector<SurfaceFormat>>> modes = {
      {DecoderMode::kH264E, {{kFormatYv12, kFormatNv12}}}, {DecoderMode::kHevcMain, {{kFormatNv12}}}};
  std::vector<DecoderConfiguration> configurations = {{.bitstream_raw = 1}};
  std::optional<bool> hardware_transform = true;

  // The call of this name first succeeds and then fails so many times.
  std::string failing;
  int successes_left = 0;
  int failures_left = INT_MAX;
  // Every device reports this; making a new one sets it back unless it is `lasting`.
  DeviceState state = DeviceState::kReady;
  bool lasting = false;

  // What it was last asked for.
  DeviceParameters parameters;
  VideoDescription description;
  DecoderConfiguration configuration;
  uint32_t workarounds = 0;
  Size surface_size;
  size_t surface_count = 0;
  Size font_size;

  int devices_made = 0;
  int objects_alive = 0;
};

extern "C" ZOVORURE_API MemoryDevice* GetMemoryDevice();

}  // namespace davoravevor::test
