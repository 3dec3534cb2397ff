/*
 * Tries ALSA's default playback device by opening it briefly, with this thread's ALSA error
 * messages silenced.
 */
#include "sound.h"

#include <alsa/asoundlib.h>

static void Quiet(const char* file, int line, const char* function, int error, const char* format, va_list arguments) {
  (void)file, (void)line, (void)function, (void)error, (void)format, (void)arguments;
}

int HasLoudspeaker(void) {
  snd_pcm_t* pcm;
  const snd_local_error_handler_t before = snd_lib_error_set_local(Quiet); /* a missing device is an answer here */
  /* Non-blocking, so a device in use fails at once, giving 0, instead of waiting. */
  const int opened = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) == 0;
  snd_lib_error_set_local(before);
  /* Only a successful open sets pcm. */
  if (opened) snd_pcm_close(pcm);
  return opened;
}
