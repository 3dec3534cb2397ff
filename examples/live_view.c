/* Shows a live stream and records it. Two files stand in for the connection to a recorder: H.264 at 25 pictures a
 * second, each beginning with a delimiter, and G.711 A-law. */

#include <davoravevor/davoravevor.h>
#include <stdio.h>
#include <string.h>

#include "window.h"

enum { kFrameMs = 40, kMaxRecordings = 4 };

static uint8_t frame[1 << 20];

/* Reads up to the next delimiter. Gives the length of the frame, and 0 at the end. */
static uint32_t ReceiveVideo(FILE* video, uint32_t* type) {
  uint32_t length = 0;
  *type = ZOVORURE_FRAME_P;
  for (int byte; length < sizeof frame && (byte = getc(video)) != EOF;) {
    frame[length++] = (uint8_t)byte;
    if (length < 10 || memcmp(&frame[length - 4], "\0\0\1", 3) != 0) continue;
    if ((byte & 31) == 5) *type = ZOVORURE_FRAME_I;
    if ((byte & 31) == 9) return fseek(video, -5, SEEK_CUR) == 0 ? length - 5 : 0;
  }
  return length;
}

int main(int argc, char** argv) {
  const int count = argc - 3;
  FILE* video = count >= 1 && count <= kMaxRecordings ? fopen(argv[1], "rb") : NULL;
  FILE* sound = video ? fopen(argv[2], "rb") : NULL;
  if (!sound) {
    fprintf(stderr, "Usage: %s VIDEO.h264 SOUND.alaw RECORDING...\n", argv[0]);
    return 2;
  }

  /* A player makes one recording at a time, so each gets its own. Only the first is watched. */
  const StreamAttr attr = {
      .magic = ZOVORURE_STREAM_ATTR_MAGIC, .video_codec = ZOVORURE_VIDEO_H264, .audio_codec = ZOVORURE_AUDIO_G711A};
  PlayHandle* players[kMaxRecordings] = {NULL};
  ZOVORURE_Initialize();
  for (int i = 0; i < count; ++i) {
    ZOVORURE_OpenPlayHandle(&players[i]);
    ZOVORURE_OpenStream(players[i], 0, 0, 1 << 20, ZOVORURE_DISPLAY_DEFAULT);
    ZOVORURE_SetStreamAttr(players[i], &attr, sizeof attr);
    ZOVORURE_SetDecodeVideo(players[i], i == 0);
    ZOVORURE_StartPlayRecord(players[i], argv[3 + i], ZOVORURE_PATH_NARROW);
  }
  const HWND window = OpenWindow("Live", 960, 540);
  if (!window) puts("There is no display; recording without a window.");
  ZOVORURE_SetPlayWnd(players[0], window);
  ZOVORURE_ShowOSDText(players[0], 0, "LIVE, recording", 16, 34, ZOVORURE_ANCHOR_BOTTOM, ZOVORURE_RGB(255, 255, 255));

  uint32_t type, length;
  uint8_t samples[8 * kFrameMs];
  for (uint64_t stamp = 1000000; (length = ReceiveVideo(video, &type)) && KeepWindowOpen(kFrameMs);
       stamp += kFrameMs * 1000) {
    const uint32_t heard = (uint32_t)fread(samples, 1, sizeof samples, sound);
    for (int i = 0; i < count; ++i) {
      ZOVORURE_InputFrameData(players[i], frame, length, type, stamp);
      if (heard) ZOVORURE_InputFrameData(players[i], samples, heard, ZOVORURE_FRAME_AUDIO, stamp);
    }
  }

  int failed = 0;
  for (int i = 0; i < count; ++i) {
    if (ZOVORURE_StopPlayRecord(players[i]) != ZOVORURE_OK) {
      fprintf(stderr, "%s could not be written.\n", argv[3 + i]);
      failed = 1;
    }
    ZOVORURE_ClosePlayHandle(players[i]);
  }
  return failed;
}
