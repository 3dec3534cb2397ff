/*
 * davoravevor: plays, records and converts what digital video recorders capture.
 *
 * What holds for every call unless it says otherwise:
 * - Stamps are microseconds on the recorder's clock. Texts and narrow paths are UTF-8.
 * - The library copies what it needs before a call returns, and keeps no pointer but `user`.
 * - Any thread may call. A handle must not be closed while another call on it is running.
 * - A null handle or a null pointer gets the call's failure result.
 * - Callbacks run on the library's threads. Their pointers are valid only until they return.
 */
#ifndef DAVORAVEVOR_DAVORAVEVOR_H
#define DAVORAVEVOR_DAVORAVEVOR_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define ZOVORURE_API __attribute__((visibility("default")))
#else
#define ZOVORURE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Results, frames and streams ================================================================================ */

enum {
  ZOVORURE_OK = 0,
  ZOVORURE_ERROR = -1,       /* a failure, a null pointer, or a handle of the wrong kind */
  ZOVORURE_NOT_DONE = 1,     /* the failure result of the calls that say so */
  ZOVORURE_BUFFER_FULL = -3, /* input was not taken; offer it again later */
  ZOVORURE_TYPE_REFUSED = -4 /* input of type ZOVORURE_FRAME_RESERVED */
};

/* Frame types. The low four bits of the four-character codes are a channel digit that the library ignores. */
enum {
  ZOVORURE_FRAME_STREAM_ATTR = 1,       /* the payload is a StreamAttr */
  ZOVORURE_FRAME_RESERVED = 2,          /* always refused */
  ZOVORURE_FRAME_I = 0x63643030,        /* "00dc": a video key frame, one Annex B access unit with parameter sets */
  ZOVORURE_FRAME_P = 0x63643130,        /* "01dc": any other video frame */
  ZOVORURE_FRAME_AUDIO = 0x63643230,    /* "02dc" */
  ZOVORURE_FRAME_USER_DATA = 0x63643930 /* "09dc": GPS and other extra data */
};

/* Video codecs. A value that isn't listed counts as ZOVORURE_VIDEO_H264. */
enum {
  ZOVORURE_VIDEO_H264 = 0,
  ZOVORURE_VIDEO_H264_HISILICON = 1, /* H.264, through the HiSilicon decoder interface */
  ZOVORURE_VIDEO_H264_ALTERNATE = 2, /* decoded like 0 */
  ZOVORURE_VIDEO_H265_KIT = 3,       /* H.265, through the H.265 kit interface */
  ZOVORURE_VIDEO_H265 = 4
};

/* Audio codecs. The VOICE ones come in voice frames: 00 01, the payload's length in 16-bit words, 00, the payload. */
enum {
  ZOVORURE_AUDIO_DEFAULT = 0,       /* in a player: [CONFIG] DefaultAudioCoder of the configuration file, or else 1 */
  ZOVORURE_AUDIO_VOICE_G726_40 = 1, /* G.726 at 40 kbit/s, first code in the low bits */
  ZOVORURE_AUDIO_VOICE_DVI4 = 2,
  ZOVORURE_AUDIO_VOICE_G726_40_MSB = 3, /* first code in the high bits */
  ZOVORURE_AUDIO_VOICE_G726_32_MSB = 4,
  ZOVORURE_AUDIO_VOICE_G726_24_MSB = 5,
  ZOVORURE_AUDIO_VOICE_G726_16_MSB = 6,
  ZOVORURE_AUDIO_VOICE_G726_32 = 7,
  ZOVORURE_AUDIO_VOICE_G726_24 = 8,
  ZOVORURE_AUDIO_VOICE_G726_16 = 9,
  ZOVORURE_AUDIO_VOICE_G711A = 10,
  ZOVORURE_AUDIO_VOICE_G711U = 11,
  ZOVORURE_AUDIO_AAC_8000 = 12,
  ZOVORURE_AUDIO_AAC_16000 = 13,
  ZOVORURE_AUDIO_AMR = 14,
  ZOVORURE_AUDIO_AAC_24000 = 15,
  ZOVORURE_AUDIO_VOICE_IMA_ADPCM = 16,
  ZOVORURE_AUDIO_G711A = 17,
  ZOVORURE_AUDIO_G711U = 18,
  ZOVORURE_AUDIO_NELLYMOSER = 19, /* decoding only */
  ZOVORURE_AUDIO_PCM_8000 = 20,   /* 16-bit mono */
  ZOVORURE_AUDIO_PCM_16000 = 21,
  ZOVORURE_AUDIO_AAC_32000 = 22,
  ZOVORURE_AUDIO_AAC_40000 = 23, /* no rate that AAC has: its encoder doesn't open */
  ZOVORURE_AUDIO_AAC_44100 = 24,
  ZOVORURE_AUDIO_AAC_48000 = 25
};

/* Resolution classes. They size buffers; pictures have whatever size the stream gives them. */
enum {
  ZOVORURE_RESOLUTION_DEFAULT = 2, /* 0 means the same */
  ZOVORURE_RESOLUTION_D1 = 4,
  ZOVORURE_RESOLUTION_720P = 5,
  ZOVORURE_RESOLUTION_1080P = 6
};

/* How a `const void* path` is spelt. */
enum { ZOVORURE_PATH_NARROW = 1 /* char */, ZOVORURE_PATH_WIDE = 2 /* wchar_t */ };

enum { ZOVORURE_STREAM_ATTR_MAGIC = 0x40000001 };

/* What a stream carries: 284 bytes, little-endian. Zero it, then set the magic and what you know. */
typedef struct StreamAttr {
  uint32_t magic;       /* ZOVORURE_STREAM_ATTR_MAGIC; a block with another value is not applied */
  uint32_t video_codec; /* ZOVORURE_VIDEO_... */
  uint32_t audio_codec; /* ZOVORURE_AUDIO_... */
  uint32_t gps_coder;   /* the layout of user-data frames, for MP4 recordings */
  uint32_t audio_params[3];
  uint8_t use_hisilicon; /* nonzero: the HiSilicon decoder interface, whatever the video codec */
  uint8_t reserved1[3];
  char hisilicon_param1[32];
  char hisilicon_param2[32];
  uint8_t reserved2[4];
  uint8_t resolution; /* ZOVORURE_RESOLUTION_... */
  uint8_t reserved3[183];
} StreamAttr;

/* A local date and time. */
typedef struct SYSTEMTIME {
  uint16_t wYear;
  uint16_t wMonth;     /* 1 to 12 */
  uint16_t wDayOfWeek; /* 0 is Sunday */
  uint16_t wDay;
  uint16_t wHour;
  uint16_t wMinute;
  uint16_t wSecond;
  uint16_t wMilliseconds;
} SYSTEMTIME;

/* An X11 window id on the display that DISPLAY names; 0 is no window. */
typedef uintptr_t HWND;

/* ==== Process-wide settings ====================================================================================== */
/* All of these return 0. */

/* Call once before use. Raises the process's limit of open files to 2048 when it is lower. */
ZOVORURE_API int ZOVORURE_Initialize(void);

/* Does nothing: the library stays loaded until the process ends. */
ZOVORURE_API int ZOVORURE_UnInitialize(void);

/* Nonzero: the picture is fitted to its window anew before every draw, and a StreamAttr that changes
 * `use_hisilicon` changes the decoder. Off at first. */
ZOVORURE_API int ZOVORURE_SetWaterEable(uint32_t on);

/* The factor on all played sound that has no gain of its own, limited to 1.0 .. 25.0. At first 1.0. */
ZOVORURE_API int ZOVORURE_SetAudioGain(double gain);

/* Stores two parameters for an echo canceller, which the library doesn't have. At first 0 and 109. */
ZOVORURE_API int ZOVORURE_SetAecParam(uint32_t first, uint32_t second);

/* Nonzero: capture objects opened from now on suppress noise. Off at first. */
ZOVORURE_API int ZOVORURE_SetUseSpeex(uint32_t on);

/* Nonzero: video decoders made from now on look for an accelerating device, and decode in software without one. On
 * at first. */
ZOVORURE_API int ZOVORURE_SetUseDXVA2(uint32_t on);

/* Does nothing. */
ZOVORURE_API int ZOVORURE_SetDDrawParam(uint32_t value);

/* ==== Decoded pictures =========================================================================================== */

/* ==== Display ==================================================================================================== */

/* ==== Recordings ================================================================================================= */

/* ==== Audio decoders and encoders ================================================================================ */

enum { ZOVORURE_WAVE_FORMAT_PCM = 1 };

#pragma pack(push, 1)

/* A PCM format: 18 bytes. */
typedef struct WAVEFORMATEX {
  uint16_t wFormatTag; /* ZOVORURE_WAVE_FORMAT_PCM */
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec; /* nSamplesPerSec x nBlockAlign */
  uint16_t nBlockAlign;     /* nChannels x wBitsPerSample / 8 */
  uint16_t wBitsPerSample;
  uint16_t cbSize; /* 0 */
} WAVEFORMATEX;

/* What stands before the payload of each frame from an encoder: 12 bytes, little-endian. */
typedef struct AudioFrameHeader {
  uint32_t length; /* of the payload */
  uint64_t stamp;  /* when it was encoded: whole milliseconds of a steady clock, in microseconds */
} AudioFrameHeader;

#pragma pack(pop)

/* Describes an encoded audio stream: 512 bytes, little-endian. Readers need only the first 12. */
typedef struct AudioHead {
  uint16_t word1;             /* 1; not checked */
  uint16_t word2;             /* 0x6000; not checked */
  uint16_t codec;             /* ZOVORURE_AUDIO_... */
  uint16_t decoder_parameter; /* 104 from an encoder; no value changes the sound */
  uint16_t channels;          /* 0 from an encoder. 1 here and 8000 below ask a decoder object for 8000 Hz mono */
  uint16_t sample_rate;
  uint8_t reserved[500];
} AudioHead;

/* Receives each decoded frame that is played, after the gain, on the thread that feeds the loudspeaker. `count` is
 * the number of 16-bit samples of all channels together. Sound waits for it, so return quickly. */
typedef void (*AudioDecDataCallBack)(int16_t* pcm, uint32_t count, uint16_t channels, uint16_t bits_per_sample,
                                     uint32_t sample_rate, uint64_t stamp, void* user);

/* ==== AMR-NB ===================================================================================================== */

/* ==== Talk-back ================================================================================================== */

/* ==== Players ==================================================================================================== */

#ifdef __cplusplus
}
#endif

#endif
