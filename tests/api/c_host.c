/* A host in plain C99. It prints how many threads it has and sets the process-wide switches. Given an argument, it
 * also opens a stream and prints what becomes of delays that are out of range. */

#include <davoravevor/davoravevor.h>
#include <stdio.h>

int main(int argc, char** argv) {
  char line[256];
  FILE* status = fopen("/proc/self/status", "r");
  int threads = 0;
  while (fgets(line, sizeof line, status)) sscanf(line, "Threads: %d", &threads);
  fclose(status);
  printf("threads: %d\n", threads);

  PlayHandle* player = NULL;
  if (argc > 1 && ZOVORURE_OpenPlayHandle(&player) == 0 && ZOVORURE_OpenStream(player, 0, 0, 1000, 0) == 0) {
    printf("%s: %d\n", argv[1], ZOVORURE_SetDelayTime(player, 1, 1)); /* it exits with the player still running */
  }

  return ZOVORURE_Initialize() || ZOVORURE_SetWaterEable(1) || ZOVORURE_SetAudioGain(2.0) ||
         ZOVORURE_SetAecParam(1, 2) || ZOVORURE_SetUseSpeex(1) || ZOVORURE_SetUseDXVA2(0) ||
         ZOVORURE_SetDDrawParam(0) || ZOVORURE_UnInitialize();
}
