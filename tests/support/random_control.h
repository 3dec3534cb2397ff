/*
 * Draws one number to choose a call on the player and further ones for its arguments, so a caller
 * makes a random session by calling it repeatedly with the same generator. The results of the
 * calls are ignored, since many of them may come at a moment when the player has to refuse.
 */
#pragma once

#include <random>
#include <string>

#include "davoravevor/davoravevor.h"

namespace davoravevor::test {

// One call that a restless operator might cause, on a player of either kind. Files go to paths that begin with `stem`.
inline void RandomControl(PlayHandle* handle, const StreamAttr& attr, const std::string& stem, std::mt19937& random) {
  // Gives 0 to limit - 1, so the limit must not be 0.
  const auto below = [&](uint32_t limit) { return static_cast<uint32_t>(random() % limit); };
  const auto rarely = [&] { return below(4) == 0; };
  uint32_t number = 0;
  uint64_t stamp = 0;
  // clang-format off
  switch (below(26)) {
    case 0: ZOVORURE_Pause(handle, rarely()); break;
    // Covers -3 to 8.
    case 1: ZOVORURE_SetPlayRate(handle, static_cast<int32_t>(below(12)) - 3); break;
    case 2: ZOVORURE_SetPlayRate(handle, 0); break;
    case 3: ZOVORURE_OneByOne(handle); break;
    case 4: ZOVORURE_PlayOneIFrame(handle, below(2)); break;
    case 5: ZOVORURE_PlayOneFrameData(handle, below(2), below(2)); break;
    // The limit is itself a random power of two from 1 to 8192, which makes small times much more
    // frequent than an even draw would. If the inner draw gives 3, the time lies between 0 and 7.
    case 6: ZOVORURE_SetPlayTime(handle, below(1 << below(14))); break;
    // Three of four draws play and one stops, so that the player spends most of the session
    // running. Sound is treated alike below.
    case 7: rarely() ? ZOVORURE_Stop(handle) : ZOVORURE_Play(handle); break;
    case 8: rarely() ? ZOVORURE_StopSound(handle) : ZOVORURE_PlaySound(handle); break;
    case 9: ZOVORURE_SetVolume(handle, static_cast<uint16_t>(below(101))); break;
    case 10: ZOVORURE_SetPlayIFrame(handle, rarely()); break;
    case 11: ZOVORURE_SetPlayBackIFrame(handle, rarely()); break;
    case 12: ZOVORURE_SetDecodeVideo(handle, !rarely()); break;
    case 13: ZOVORURE_CaptureJPEG(handle, (stem + ".jpg").c_str()); break;
    case 14: ZOVORURE_CaptureBMP(handle, (stem + ".bmp").c_str()); break;
    case 15: ZOVORURE_FlashWnd(handle); break;
    case 16: ZOVORURE_SetZoom(handle, 100 + below(300), below(10000), below(10000)); break;
    case 17: ZOVORURE_ShowOSDText(handle, below(3), rarely() ? "" : "camera", below(99), below(99), 0, 0xFF); break;
    case 18: ZOVORURE_SetColorParams(handle, 150, 10, 100, 20, below(2)); break;
    case 19: ZOVORURE_StartPlayRecord(handle, (stem + (rarely() ? ".mp4" : ".rec")).c_str(), 1); break;
    case 20: ZOVORURE_StopPlayRecord(handle); break;
    case 21: rarely() ? ZOVORURE_ResetStream(handle) : ZOVORURE_GetPlayTime(handle, &number); break;
    // The stamp stays 0 if the first call doesn't fill it in, so the seek has a defined argument
    // either way.
    case 22: rarely() ? ZOVORURE_SetStreamMode(handle, below(3)) : ZOVORURE_SetDelayTime(handle, 100, 900); break;
    case 23: ZOVORURE_GetPlayStamp(handle, &stamp); ZOVORURE_SeekIFramStamp(handle, stamp); break;
    case 24: ZOVORURE_StreamSetPlayBuffer(handle, below(1 << 20)); break;
    // Only 25 gets here, as the cases above take 0 to 24.
    default: {
      // The change is made to a copy, so it doesn't carry over to the next call's `attr`. Each
      // field changes in one of four draws, and in 9 of 16 neither does.
      StreamAttr changed = attr;
      if (rarely()) changed.resolution = static_cast<uint8_t>(below(7));
      if (rarely()) changed.audio_codec = below(26);
      ZOVORURE_SetStreamAttr(handle, &changed, sizeof changed);
    }
  }
  // clang-format on
}

}  // namespace davoravevor::test
