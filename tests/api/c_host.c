/* A host in plain C99. It sets the process-wide switches and prints how many threads it has. */

#include <davoravevor/davoravevor.h>
#include <stdio.h>

int main(void) {
  char line[256];
  FILE* status = fopen("/proc/self/status", "r");
  int threads = 0;
  while (fgets(line, sizeof line, status)) sscanf(line, "Threads: %d", &threads);
  fclose(status);
  printf("threads: %d\n", threads);

  return ZOVORURE_Initialize() || ZOVORURE_SetWaterEable(1) || ZOVORURE_SetAudioGain(2.0) ||
         ZOVORURE_SetAecParam(1, 2) || ZOVORURE_SetUseSpeex(1) || ZOVORURE_SetUseDXVA2(0) ||
         ZOVORURE_SetDDrawParam(0) || ZOVORURE_UnInitialize();
}
