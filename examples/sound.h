/* The least that a host needs to know of the sound card. */
#ifndef EXAMPLES_SOUND_H
#define EXAMPLES_SOUND_H

/* 1 when ALSA's default device, which the library plays through, takes sound. */
int HasLoudspeaker(void);

#endif
