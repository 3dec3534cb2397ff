#pragma once

#include <cstdint>

#include "platform/bytes.h"
#include "platform/yuv_view.h"

// The H.265 decoder kit. One thread at a time may use a decoder.
namespace davoravevor {

struct Hi265Decoder;

enum Hi265Result : int { kHi265Ok = 0, kHi265BadArgument = -1, kHi265NoMemory = -2, kHi265BadStream = -3 };

enum class Hi265Threads : uint32_t { kCallers = 0, kOwn = 1 };
enum class Hi265Order : uint32_t { kDisplay = 1 };

struct Hi265CreateParams {
  uint32_t channel = 0;  // handed back to the callbacks
  // Hints: the decoder takes whatever the stream holds.
  uint32_t max_width = 0;
  uint32_t max_height = 0;
  uint32_t max_references = 0;
  Hi265Threads threads = Hi265Threads::kCallers;
  Hi265Order order = Hi265Order::kDisplay;
  // The memory of the decoder object, aligned as by malloc.
  void* (*allocate)(uint32_t channel, uint32_t size) = nullptr;
  void (*release)(uint32_t channel, void* memory) = nullptr;
  void (*log)(uint32_t channel, const char* message) = nullptr;  // may be null
};

enum class Hi265Mode : uint32_t {
  kDecode = 0,
  kDrain = 1,  // the input has ended: give a picture that was held back. After the last, decoding starts afresh
};

struct Hi265Input {
  Bytes stream = {};   // one Annex B access unit
  uint64_t stamp = 0;  // in any unit; it comes back with a picture
  Hi265Mode mode = Hi265Mode::kDecode;
  bool key = false;
};

enum class Hi265FrameType : uint32_t { kIntra = 0, kInter = 1 };
enum class Hi265Status : uint32_t { kPicture = 0, kNoPicture = 2 };

struct Hi265Output {
  uint64_t stamp = 0;
  Hi265FrameType frame_type = Hi265FrameType::kIntra;
  Hi265Status status = Hi265Status::kNoPicture;
  YuvView planes = {};  // valid until the next IHW265D_Decode
};

Hi265Result IHW265D_Create(Hi265Decoder** decoder, const Hi265CreateParams& params);
// Gives one picture at most.
Hi265Result IHW265D_Decode(Hi265Decoder* decoder, const Hi265Input& input, Hi265Output* output);
// Forgets all pictures and references.
void IHW265D_Flush(Hi265Decoder* decoder);
// How many pictures may be held back for reordering.
int IHW265D_GetDelay(const Hi265Decoder* decoder);
void IHW265D_Delete(Hi265Decoder* decoder);

}  // namespace davoravevor
