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

/*
 * Gets every picture as soon as it is decoded, which is shortly before it is shown, in the order of showing.
 *
 * The planes are 8-bit 4:2:0, whatever the stream holds: U and V have half the width and half the height, rounded up,
 * and share one stride. Strides are in bytes. The planes are the decoder's own, so read them and never write. Through
 * the HiSilicon interface and the H.265 kit, `width` and `height` are rounded up to multiples of 4, with the edge
 * pixels repeated. `stamp` is that of the picture's frame; when a stream with B-frames is stamped in the order of
 * sending, the pictures get the stamps in that order. `reserved` is 0.
 *
 * It runs on the player's decode thread, which waits for it; "Players" says what may be called from inside. Pictures
 * that an accelerating device presents don't reach it.
 */
typedef void (*DecCallBack)(const uint8_t* y, uint32_t y_stride, const uint8_t* u, const uint8_t* v, uint32_t uv_stride,
                            uint32_t width, uint32_t height, uint64_t stamp, uint32_t reserved, void* user);

/*
 * Gets the size, not rounded, of the first picture after it was first set and of every picture whose size differs from
 * the last one reported. It runs like DecCallBack, just before that gets the picture.
 */
typedef void (*SizeCallBack)(uint32_t width, uint32_t height, void* user);

/* ==== Display ==================================================================================================== */

/* A picture is stretched over its window, or over an area of it, and follows a resize. Without a window or a display
 * everything else goes on. A wrong window id, a destroyed window and a lost X server count as no window, and a server
 * that stops answering holds playback up for two seconds. Settings show with the next picture or refresh. */

/* The display option of a player. A value that isn't listed counts as ZOVORURE_DISPLAY_DEFAULT. */
enum {
  ZOVORURE_DISPLAY_DEFAULT = 0, /* bilinear scaling */
  ZOVORURE_DISPLAY_SMOOTH = 1   /* shrinking averages all pixels: fine detail is calmer, at three times the cost */
};

/* An area in a window's pixels. `right` and `bottom` lie just outside it. */
typedef struct ZOVORURE_Rect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} ZOVORURE_Rect;

/* Mirror bits. Texts aren't mirrored. */
enum { ZOVORURE_MIRROR_LEFT_RIGHT = 1, ZOVORURE_MIRROR_TOP_BOTTOM = 2 };

/* Colour controls. A value outside its range counts as the nearest one inside.
 *   contrast       0 .. 255   128 is neutral, 0 is flat and 255 about twice as steep
 *   brightness  -127 .. 127   0 is neutral; added to the luma
 *   saturation     0 .. 255   128 is neutral, 0 is grey and 255 about twice as strong
 *   hue         -127 .. 127   0 is neutral, and either end is half a turn of the colour circle */
enum {
  ZOVORURE_CONTRAST_NEUTRAL = 128,
  ZOVORURE_BRIGHTNESS_NEUTRAL = 0,
  ZOVORURE_SATURATION_NEUTRAL = 128,
  ZOVORURE_HUE_NEUTRAL = 0
};

/* Zoom, in percent. Points for zooming and panning don't depend on the window's size: they run from 0 at the left or
 * top edge of the area shown to ZOVORURE_VIEW_SCALE at its right or bottom edge. */
enum { ZOVORURE_ZOOM_NONE = 100, ZOVORURE_ZOOM_MAX = 3200, ZOVORURE_VIEW_SCALE = 10000 };

/* Such a point as one value. Either half may be negative, for a pointer that has left the window. */
#define ZOVORURE_POINT(x, y) ((uint64_t)(uint32_t)(x) | (uint64_t)(uint32_t)(y) << 32)

/* On-screen texts: how many a player shows at once, and the bytes after which one is cut. */
enum { ZOVORURE_OSD_COUNT = 32, ZOVORURE_OSD_MAX_BYTES = 511 };

/* From where `y` is measured to the top of a text. A value that isn't listed counts as ZOVORURE_ANCHOR_TOP. */
enum { ZOVORURE_ANCHOR_TOP = 0 /* down from the top edge */, ZOVORURE_ANCHOR_BOTTOM = 1 /* up from the bottom edge */ };

/* The colour of a text. Red is the lowest byte. */
#define ZOVORURE_RGB(red, green, blue) ((uint32_t)(red) | (uint32_t)(green) << 8 | (uint32_t)(blue) << 16)

/* The two callbacks below run for every draw, refreshes included, also without a window. They run on the thread that
 * draws, which is the player's own or the one that asked for a step or a refresh. They may change the window, colour,
 * text, mirror, zoom and pan of their player, and must not stop or close it. */

/* Before a draw: the picture as it was decoded, as `size` bytes of Y, U and V planes without gaps. U and V have half
 * the width and height. Its stamp comes in two halves. */
typedef void (*DecCBExCallBack)(const uint8_t* picture, uint32_t size, uint32_t width, uint32_t height,
                                uint32_t stamp_low, uint32_t stamp_high, void* user);

/* After a draw: the picture is in `window`, at `width` by `height` pixels, and the host may draw over it. Both are 0
 * when it could not be shown. */
typedef void (*DisplayCallBack)(HWND window, uint32_t width, uint32_t height, uint64_t stamp, uint32_t picture_width,
                                uint32_t picture_height, void* user);

/* ==== Recordings ================================================================================================= */
/* docs/recording-format.md describes the native format. A writer or reader may be used by several threads at once. */

typedef struct ZOVORURE_Writer ZOVORURE_Writer;
typedef struct ZOVORURE_Reader ZOVORURE_Reader;

typedef struct RecFileSummary {
  /* As the file states it: wYear counts from 2000, and wDayOfWeek and wMilliseconds are 0. All zero for ".mpg". */
  SYSTEMTIME begin_time;
  /* Milliseconds from the first to the last I-frame; in a recording without an index, to the last video frame. */
  uint32_t nTotalMinSecond;
} RecFileSummary;

/* Starts a recording, in place of any file of that name. A name that ends in ".mp4", in any case, gives an MP4 file,
 * and every other a native recording. 0 with the handle in `*writer`, or -1. */
ZOVORURE_API int ZOVORURE_OpenWriter(ZOVORURE_Writer** writer, const char* path);
ZOVORURE_API int ZOVORURE_OpenWriterW(ZOVORURE_Writer** writer, const wchar_t* path);

/* The same, but a native recording that exists is continued behind its last whole frame, whether it was closed or cut
 * off. Any other file of that name, an MP4 file too, is started over. `*recorded_ms` becomes the milliseconds from the
 * first I-frame already there to the last I-frame or user-data frame. */
ZOVORURE_API int ZOVORURE_OpenWriterEx(ZOVORURE_Writer** writer, const char* path, uint32_t* recorded_ms);
ZOVORURE_API int ZOVORURE_OpenWriterWEx(ZOVORURE_Writer** writer, const wchar_t* path, uint32_t* recorded_ms);

/* With `enable` nonzero, the begin that a native recording states once it is closed; otherwise that is the local time
 * at which it was written. `year` is the full year. 0, or 1 for year 0, which cancels an earlier call. */
ZOVORURE_API int ZOVORURE_SetFileBeginTime(ZOVORURE_Writer* writer, uint32_t enable, uint32_t year, uint32_t month,
                                           uint32_t day, uint32_t seconds_of_day);

/* Says what the recording carries; call it before the first frame. A block of fewer than 284 bytes or without the magic
 * is ignored, with result 0. -1 when the file could not be written. */
ZOVORURE_API int ZOVORURE_SetFileHead(ZOVORURE_Writer* writer, const StreamAttr* attr, uint32_t length);

/* Records one frame of a type ZOVORURE_FRAME_... Frames before the first I-frame since the open are dropped, with
 * result 0. -1 when the frame could not be written; what was written before stays, and later frames may be offered.
 *
 * In a native recording a frame that was written survives the death of the process. A frame of more than 8 MiB is
 * refused, and so is one that would take the file with its index to 4 GiB: close the file then and start another.
 * `payload_position` and `end_position` may be null. For a frame written to a native recording they receive the file
 * positions of its payload and of the next record; otherwise they are left alone. */
ZOVORURE_API int ZOVORURE_WriteFrame(ZOVORURE_Writer* writer, const void* data, uint32_t length, uint32_t type,
                                     uint64_t stamp, uint32_t* payload_position, uint32_t* end_position);

/* Finishes the file and frees the handle, whatever the result. -1 when the file could not be finished; a native
 * recording then lacks its index, and its frames can still be read. */
ZOVORURE_API int ZOVORURE_CloseWriter(ZOVORURE_Writer* writer);

/* Opens a native recording, whatever its name. 0 with the handle in `*reader`; -1 for a file that is missing, is no
 * native recording or holds no whole video frame. */
ZOVORURE_API int ZOVORURE_OpenReader(ZOVORURE_Reader** reader, const char* path);

ZOVORURE_API int ZOVORURE_ReadFileInfo(ZOVORURE_Reader* reader, RecFileSummary* summary);

/* The file position of the record of an I-frame near a time, in milliseconds from the begin. 0, or 1 when the time lies
 * outside the recording. */
ZOVORURE_API int ZOVORURE_ReadTimeOffset(ZOVORURE_Reader* reader, int32_t ms, uint32_t* position);

ZOVORURE_API int ZOVORURE_CloseReader(ZOVORURE_Reader* reader);

/* Sets `*length` to 512, the size of a native recording's head. */
ZOVORURE_API int ZOVORURE_GetFileHeadLength(int32_t* length);

/* Sets the fields of the head of an empty native recording that begins now, and leaves every other byte alone, so zero
 * the buffer first. `*length` is the buffer's size, and becomes 512; only the first 456 bytes are touched. -1 for a
 * buffer smaller than that. */
ZOVORURE_API int ZOVORURE_GetFileHead(uint8_t* buffer, int32_t* length);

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
