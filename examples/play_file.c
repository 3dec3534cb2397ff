/* Plays a recording in a window, with sound, and can save its last picture. */

#include <davoravevor/davoravevor.h>
#include <semaphore.h>
#include <stdio.h>
#include <string.h>

#include "sound.h"
#include "window.h"

/* An MP4 file begins with a box of type "ftyp". */
static int IsMp4(const char* path) {
  char box[8];
  FILE* file = fopen(path, "rb");
  const int whole = file && fread(box, 1, sizeof box, file) == sizeof box;
  if (file) fclose(file);
  return whole && memcmp(&box[4], "ftyp", 4) == 0;
}

static void OnEnd(uint32_t reason, void* ended) {
  (void)reason;
  sem_post(ended);
}

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    fprintf(stderr, "Usage: %s RECORDING [SNAPSHOT.jpg]\n", argv[0]);
    return 2;
  }
  PlayHandle* player;
  RecFileSummary summary;
  ZOVORURE_Initialize();
  if (ZOVORURE_OpenPlayHandle(&player) != ZOVORURE_OK) return 1;

  /* Opening succeeds for any path; it takes a question about the file to find out. */
  ZOVORURE_OpenFile(player, argv[1], ZOVORURE_DISPLAY_DEFAULT);
  if (ZOVORURE_GetFileInfo(player, &summary) != ZOVORURE_OK) {
    if (IsMp4(argv[1]))
      fprintf(stderr,
              "%s is an MP4 file, which the library writes but doesn't play: it plays native and .mpg "
              "recordings. Other players open MP4 files.\n",
              argv[1]);
    else
      fprintf(stderr, "%s can't be read, or is no native or .mpg recording.\n", argv[1]);
    ZOVORURE_ClosePlayHandle(player);
    return 1;
  }

  const HWND window = OpenWindow(argv[1], 960, 540);
  if (!window) puts("There is no display; playing without a window.");
  if (!HasLoudspeaker()) puts("There is no sound device; playing without sound.");
  sem_t ended;
  sem_init(&ended, 0, 0);
  ZOVORURE_SetPlayWnd(player, window);
  ZOVORURE_SetEndCallBack(player, &ended, OnEnd);
  ZOVORURE_Play(player);
  ZOVORURE_PlaySound(player);

  for (int playing = 1; playing;) {
    playing = KeepWindowOpen(200) && sem_trywait(&ended) != 0;
    uint32_t ms = 0;
    ZOVORURE_GetPlayTime(player, &ms);
    /* The stated length ends at the last I-frame, and play goes on a little further. */
    printf("\r%.1f s of %.1f s ", ms / 1000.0, (ms > summary.nTotalMinSecond ? ms : summary.nTotalMinSecond) / 1000.0);
    fflush(stdout);
  }
  puts("");

  const int failed = argc == 3 && ZOVORURE_CaptureJPEG(player, argv[2]) != ZOVORURE_OK;
  if (failed) fprintf(stderr, "No snapshot could be saved as %s.\n", argv[2]);
  ZOVORURE_ClosePlayHandle(player);
  return failed;
}
