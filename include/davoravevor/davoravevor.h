/*
 * davoravevor: plays, records and converts what digital video recorders capture.
 *
 * The calls of a host, in order, as the examples play_file.c and live_view.c make them:
 * - Once: ZOVORURE_Initialize.
 * - A file player: ZOVORURE_OpenPlayHandle, ZOVORURE_OpenFile, ZOVORURE_SetPlayWnd, ZOVORURE_Play, ZOVORURE_PlaySound;
 *   then any controls (ZOVORURE_Pause, ZOVORURE_SetPlayRate, ZOVORURE_OneByOne, ZOVORURE_CaptureJPEG, ...), and at
 *   last ZOVORURE_ClosePlayHandle.
 * - A live view: ZOVORURE_OpenPlayHandle, ZOVORURE_OpenStream, ZOVORURE_SetStreamAttr, ZOVORURE_SetPlayWnd,
 *   ZOVORURE_PlaySound; ZOVORURE_InputFrameData for each frame as it arrives; ZOVORURE_ClosePlayHandle.
 * - A recording of a live view: ZOVORURE_StartPlayRecord once its StreamAttr is set; ZOVORURE_StopPlayRecord, which
 *   finishes the file and says whether anything was lost. Without a player: ZOVORURE_OpenWriter, ZOVORURE_SetFileHead,
 *   ZOVORURE_WriteFrame for each frame, ZOVORURE_CloseWriter.
 *
 * What holds for every call unless it says otherwise:
 * - Stamps are microseconds on the recorder's clock. Texts and narrow paths are UTF-8.
 * - The library copies what it needs before a call returns, and keeps no pointer but `user`.
 * - Any thread may call. A handle must not be closed while another call on it is running.
 * - A null handle or a null pointer gets the call's failure result.
 * - Callbacks run on the library's threads, but for the pictures of a step or a seek, which the calling thread may draw
 * and hand over itself before it returns. Their pointers are valid only until they return.
 * - A callback runs with no lock of the library held. So it may take a lock of the host's own, and the host may make
 * any call on any thread while it holds that lock; around a step or a seek, that lock must be one that its thread can
 * take again. Only the calls that end a callback wait for one that runs: those that stop or close, which are refused
 * from inside a callback, and a callback setter for the callback that it replaces.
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
  ZOVORURE_FRAMES_LOST = 2,  /* a recording lost frames; what was written of it is kept */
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
 * at first. A device comes from the module libdavoravevor-device.so in the library's own folder, and none is supplied.
 * It shows its pictures itself, over the whole window: they reach no callback, and the area, colour, mirror and zoom
 * settings don't apply to them. */
ZOVORURE_API int ZOVORURE_SetUseDXVA2(uint32_t on);

/* Does nothing. */
ZOVORURE_API int ZOVORURE_SetDDrawParam(uint32_t value);

/* ==== Decoded pictures =========================================================================================== */

/*
 * Gets every picture once, in the order of showing: as soon as it is decoded, which is shortly before it is shown. In
 * I-frame play, fast play and backward play, and for the pictures decoded right after them, it gets each picture when
 * it is shown instead, since such play drops the pictures decoded ahead when it goes on from the one on screen. So it
 * does while the callback takes longer than a picture lasts: play then leaves out the pictures that it can't take (see
 * "Display"), and those don't reach it. Pictures that are decoded once more only to go on from the picture on screen
 * don't reach it again; those of a seek or a step back do.
 *
 * The planes are 8-bit 4:2:0, whatever the stream holds: U and V have half the width and half the height, rounded up,
 * and share one stride. Strides are in bytes. The planes are the decoder's own, so read them and never write (they
 * aren't const, so that a callback declared with plain pointers fits). Through the HiSilicon interface and the H.265
 * kit, `width` and `height` are rounded up to multiples of 4, with the edge pixels repeated. `stamp` is that of the
 * picture's frame; when a stream with B-frames is stamped in the order of sending, the pictures get the stamps in that
 * order. `reserved` is 0.
 *
 * It runs on the player's decode thread, which waits for it, or, for a picture that it gets when it is shown, on the
 * thread that draws, just before the draw (see "Display"); while the decode thread is inside a callback, the thread
 * that draws leaves the picture to it, which hands it over once that callback has returned, so that the order holds.
 * "Players" says what may be called from inside. Pictures that an accelerating device presents don't reach it.
 */
typedef void (*DecCallBack)(uint8_t* y, uint32_t y_stride, uint8_t* u, uint8_t* v, uint32_t uv_stride, uint32_t width,
                            uint32_t height, uint64_t stamp, uint32_t reserved, void* user);

/*
 * Gets the size, not rounded, of the first picture after it was first set and of every picture whose size differs from
 * the last one reported. It runs on the decode thread when the picture is decoded, before DecCallBack gets it; for a
 * picture that a step decodes while the decode thread is inside a callback, with the next one that the decode thread
 * decodes.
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
 * draws, which is the player's own or the one that asked for a step or a refresh; or, when that one finds another
 * thread drawing, that other thread, which draws each picture in turn. They may change the window, colour, text,
 * mirror, zoom and pan of their player, and must not stop or close it.
 *
 * Play keeps the pace of the stamps whatever a draw costs. While the draws, with these callbacks and a DecCallBack that
 * runs in them, take longer than the pictures last, play leaves out each picture that comes a whole picture's time
 * late and shows the next in its place: live play keeps its delay, a file its time, and the sound stays with the
 * picture on screen. The pictures left out are not drawn. Single steps leave nothing out. */

/* Before a draw: the picture as it was decoded, as `size` bytes of Y, U and V planes without gaps. U and V have half
 * the width and height. Its stamp comes in two halves. */
typedef void (*DecCBExCallBack)(const uint8_t* picture, uint32_t size, uint32_t width, uint32_t height,
                                uint32_t stamp_low, uint32_t stamp_high, void* user);

/* After a draw: the picture is in `window`, at `width` by `height` pixels, and the host may draw over it. Both are 0
 * when it could not be shown. */
typedef void (*DisplayCallBack)(HWND window, uint32_t width, uint32_t height, uint64_t stamp, uint32_t picture_width,
                                uint32_t picture_height, void* user);

/* ==== Recordings ================================================================================================= */
/* docs/recording-format.md describes the native format. A writer or reader may be used by several threads at once.
 *
 * An MP4 recording has a video track, and an audio and a text track when those get frames:
 * - It begins at the first I-frame that has its parameter sets and follows ZOVORURE_SetFileHead. Pictures are stored as
 *   they come, and each is shown at its place in display order, which the stream tells: the pictures' stamps are put
 *   into that order, so B-frames play evenly whether they were stamped as they were sent or with their display times.
 *   None is dropped for its stamp, since the pictures after it may refer to it: a stamp that is older than the latest
 *   becomes one just behind that.
 * - A sound packet lasts what it holds (a G.711 or PCM packet its samples, an AAC frame 1024 samples at its rate), so
 *   a silence between packets, of any length, moves no sound.
 * - A stamp more than six hours after the latest of its own medium, picture or sound, a picture's more than a quarter
 *   of a second before that, or a sound packet's more than 50 ms before it is due, is damaged or the first on a clock
 *   that was set. Its frame is written where its medium expects the next, so one damaged stamp costs only that
 *   frame's place, and the recording goes on on its clock. When the next stamp agrees with the odd one, the clock was
 *   set: that medium goes on on the new setting without a pause, and the other takes the same step once its stamps fit
 *   there, so that pictures and sound stay together whatever the step's size. Stamps that come back to the setting
 *   that a step left go on on it without a pause, so a run of damaged stamps costs only its places, and a clock that is
 *   set back and forward again costs nothing. The quarter of a second lies above jitter of a few tens of
 *   milliseconds, and above what B-frames stamped with their display times go back at 15 frames a second or more:
 *   pictures alone take no smaller step, and follow each other a tick apart until their stamps catch up.
 * - A stamp more than a quarter of a second ahead of its medium's next frame, up to six hours, holds its frame back,
 *   with up to three more of its medium. When one of those comes back to the clock that the leap left, the frames held
 *   were damaged and are written in their places; when a fifth comes without that, they were a pause or a clock set
 *   forward, and are written at their stamps. So such frames are written only when a later frame of their medium
 *   comes, or at the close.
 * - A first stamp alone is not believed: the first picture stands at time 0, and the pictures' clock is taken from the
 *   next two when they agree with each other and not with it; the sound waits meanwhile. A first sound packet that
 *   stands apart from the next two against the pictures that they came with is placed just before the second.
 * - The first sound keeps its stamps when they lie within a second of the latest picture's time. Sound stamped further
 *   off, on a clock of its own, is placed to end where it arrived, with the pictures that it came with, and keeps that
 *   offset. Sound that comes back after a silence of more than a quarter of a second keeps its stamps when they put it
 *   as far behind its arrival as before, within a quarter of a second, on its clock or on a step that the pictures took
 *   meanwhile; otherwise it is placed so, by its arrival. Sound whose stamps go on without a gap, held up on its way
 *   for less than a second, keeps them.
 * - Sound is laid back to back while its stamps only scatter around that, as when a camera stamps each packet when
 *   its encoder hands it over. When its clock runs fast or slow it stays within half an AAC frame and a few
 *   milliseconds of its stamps: by silence where samples are missing, and by leaving samples out where there are too
 *   many (whole frames of AAC that is stored as it comes). A gap of 20 ms or more in the stamps is filled with silence
 *   of that length. Sound that is stamped far before what the track already holds is laid behind that, and none is
 *   dropped for its stamp. AAC, raw or with ADTS headers, is stored as it comes, and other sound becomes AAC at
 *   8000 Hz. After a change of codec or rate, sound is re-encoded to the format that the track has; it is refused
 *   when that is stereo, or at a rate that no ZOVORURE_AUDIO_AAC_... has.
 * - A user-data frame with an NMEA 0183 RMC or GGA fix becomes a line of text, shown from the last picture on. Other
 *   user data is dropped, with result 0.
 * - While it is written, it plays up to its last fragment: the pictures, sound and text of less than a second of media
 *   go into the file, and are then made part of a fragment. So a file whose writing process dies, or whose last write a
 *   power failure tears, plays every picture and its sound up to a second of media before that, whatever the distance
 *   between I-frames; what came later is lost. A fragment is not forced to the disk, so a power failure also costs what
 *   the system had not yet stored. Sound that begins after the first fragment is in the fragments when the stream
 *   head names its codec; AAC whose frames have another rate or other channels than its codec type says is then only
 *   in the closed file, and so is sound of a codec that the first head didn't name. A cut file may have a sound track
 *   without sound, where the head named a codec whose sound never came; the closed file has none.
 * - Once ZOVORURE_CloseWriter has succeeded, it is a plain MP4 file with every frame. Each step of the close leaves a
 *   file that plays all that the fragments hold, or the finished file. */

typedef struct ZOVORURE_Writer ZOVORURE_Writer;
typedef struct ZOVORURE_Reader ZOVORURE_Reader;

typedef struct RecFileSummary {
  /* As the file states it: wYear counts from 2000, and wDayOfWeek and wMilliseconds are 0. All zero for ".mpg". */
  SYSTEMTIME begin_time;
  /* Milliseconds from the first to the last I-frame; in a recording without an index, to the last video frame. */
  uint32_t nTotalMinSecond;
} RecFileSummary;

/* Starts a recording, in place of any file of that name. A name that ends in ".mp4", in any case, gives an MP4 file,
 * and every other a native recording. 0 with the handle in `*writer`, or -1. An MP4 file that is cut off, by the death
 * of the process or a power failure, plays up to a second of media before the cut (see above). */
ZOVORURE_API int ZOVORURE_OpenWriter(ZOVORURE_Writer** writer, const char* path);
ZOVORURE_API int ZOVORURE_OpenWriterW(ZOVORURE_Writer** writer, const wchar_t* path);

/* The same, but a native recording that exists is continued behind its last whole frame, whether it was closed or cut
 * off. Any other file of that name, an MP4 file too, is started over. `*recorded_ms` becomes the milliseconds from the
 * first I-frame already there to the last I-frame or user-data frame. */
ZOVORURE_API int ZOVORURE_OpenWriterEx(ZOVORURE_Writer** writer, const char* path, uint32_t* recorded_ms);
ZOVORURE_API int ZOVORURE_OpenWriterWEx(ZOVORURE_Writer** writer, const wchar_t* path, uint32_t* recorded_ms);

/* With `enable` nonzero, the begin that a native recording states once it is closed. Otherwise a fresh recording
 * begins at the local date and time at which its first picture was written, also when that comes after midnight, and a
 * recording that is continued keeps the begin that it states, also when it was cut off. A continued one without an
 * entry (no I-frame, no user data) begins at its first picture, as a fresh one does. `year` is the full year. 0, or
 * 1 for year 0, which cancels an earlier call. */
ZOVORURE_API int ZOVORURE_SetFileBeginTime(ZOVORURE_Writer* writer, uint32_t enable, uint32_t year, uint32_t month,
                                           uint32_t day, uint32_t seconds_of_day);

/* Says what the recording carries; call it before the first frame. A block of fewer than 284 bytes or without the magic
 * is ignored, with result 0. -1 when the file could not be written. In an MP4 recording a later block may change the
 * audio codec; one that changes between H.264 and H.265 gets -1, and so do its pictures: start another file. */
ZOVORURE_API int ZOVORURE_SetFileHead(ZOVORURE_Writer* writer, const StreamAttr* attr, uint32_t length);

/* Records one frame of a type ZOVORURE_FRAME_... Frames before the first I-frame since the open are dropped, with
 * result 0, or -1 once an I-frame has failed. -1 when the frame could not be written; what was written before stays,
 * and later frames may be offered.
 *
 * A frame of more than 8 MiB is refused. An MP4 recording writes each frame once its place is known: a write that
 * fails costs only that frame, and shows at the call that placed it. The first frames, while the clock settles, and a
 * frame whose stamp leaps ahead wait for those after them (see above), and the call of a frame that waits says only
 * whether it was taken: when it can't be written later, no other frame's call reports that, and ZOVORURE_CloseWriter
 * gives -1. In a native recording a frame that was written survives the death of the process, and one that would take
 * the file with its index to 4 GiB is refused: close the file then and start another. `payload_position` and
 * `end_position` may be null. For a frame written to a native recording they receive the file positions of its payload
 * and of the next record; otherwise they are left alone. */
ZOVORURE_API int ZOVORURE_WriteFrame(ZOVORURE_Writer* writer, const void* data, uint32_t length, uint32_t type,
                                     uint64_t stamp, uint32_t* payload_position, uint32_t* end_position);

/* Finishes the file and frees the handle, whatever the result. -1 when the file could not be finished; a native
 * recording then lacks its index, and its frames can still be read, and an MP4 recording plays what its fragments hold,
 * all but its last second. -1 too when an MP4 recording lost a frame that waited, and the file plays without it. */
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
 * the number of 16-bit samples of all channels together, and `stamp` the frame's; AAC's sound lies 2048 samples behind
 * its frame's stamp (an encoder's look-ahead and the decoder's overlap). Sound waits for it, so return quickly. Where
 * the sound of a player with pictures begins (when it is switched on, after a pause and after the sound ran dry), it
 * begins with the picture on screen, and the frames whose sound lies before that are left out. While the callback
 * takes more than a quarter of the time of the sound that it is handed, such a player also leaves out the frames that
 * would be heard only after their picture, so that the sound stays with the picture on screen. The frames that it
 * hands come once each and in order. */
typedef void (*AudioDecDataCallBack)(int16_t* pcm, uint32_t count, uint16_t channels, uint16_t bits_per_sample,
                                     uint32_t sample_rate, uint64_t stamp, void* user);

/* The rate in Hz of an AAC codec type; 0 for every other type. */
ZOVORURE_API uint32_t ZOVORURE_GetAacSampleRate(uint32_t codec);

/* Decoder and encoder objects, for a host that moves encoded audio itself. Each is for one thread at a time. The calls
 * return 0, or -1 for a failure; an open call that fails leaves `*handle` as it is.
 *
 * The handles of this section, of AMR-NB and of talk-back are opaque, and their types are `void`: the names below only
 * say what a handle is for, and a host may hold any of them in a `void*`. */
typedef void ZOVORURE_AudioDecoder;
typedef void ZOVORURE_AudioEncoder;

/* The object decodes nothing until it has a head. */
ZOVORURE_API int ZOVORURE_OpenAudioDecoder(ZOVORURE_AudioDecoder** handle);

/* Chooses the codec. Fails when `bytes` is below 12. Once the object has a codec, a head that names the same one or no
 * valid one changes nothing. */
ZOVORURE_API int ZOVORURE_AudioDecoderHead(ZOVORURE_AudioDecoder* handle, const AudioHead* head, uint32_t bytes);

/* The format of the PCM that comes out; returns 1 before the first head. Unless the head has asked for 8000 Hz mono,
 * AAC comes out in stereo, at the codec type's rate until a frame has shown another. */
ZOVORURE_API int ZOVORURE_AudioDecoderWaveFormat(ZOVORURE_AudioDecoder* handle, uint32_t* channels, uint32_t* rate,
                                                 uint32_t* bytes_per_second, uint32_t* bits_per_sample);

/* Decodes a payload, without its AudioFrameHeader, and stores the length of the PCM in `*out_bytes`.
 *
 *   codec       the payload                                   bytes that `out` must hold
 *   VOICE       voice frames, up to the first damaged one     8 x bytes
 *   G.711       a multiple of 80 bytes                        2 x bytes
 *   PCM         any length                                    bytes
 *   AAC         one frame, with or without its ADTS header    8192
 *   AMR         one frame in the storage format               320
 *   Nellymoser  one packet of 64 bytes                        512
 *
 * It is no failure when nothing comes out: before the first head, for a damaged or short frame, and for the first
 * frame of an AAC stream. */
ZOVORURE_API int ZOVORURE_AudioDecoderFrame(ZOVORURE_AudioDecoder* handle, const void* data, uint32_t bytes,
                                            int16_t* out, uint32_t* out_bytes);

ZOVORURE_API int ZOVORURE_CloseAudioDecoder(ZOVORURE_AudioDecoder* handle);

/* An encoder takes 16-bit mono PCM at the rate in its codec's name, or else at 8000 Hz. AAC comes out with ADTS headers
 * and 2048 samples late, AMR at 12.2 kbit/s in the storage format. Fails for a type that can't be encoded. */
ZOVORURE_API int ZOVORURE_OpenAudioEncoder(ZOVORURE_AudioEncoder** handle, uint32_t codec);

/* The head that tells the far end which codec this is. `*out_bytes` becomes 512. */
ZOVORURE_API int ZOVORURE_AudioEncoderHead(ZOVORURE_AudioEncoder* handle, AudioHead* out, uint32_t* out_bytes);

/* Encodes the PCM in whole pieces of 320 bytes (for AAC, of 1024 when there are that many) and ignores what is left.
 * Writes an AudioFrameHeader and all the codec's frames to `out`, which must hold `bytes` + 1024, and stores their
 * length in `*out_bytes`. Fails when nothing came out; AAC and IMA ADPCM then keep the PCM for their next block. */
ZOVORURE_API int ZOVORURE_AudioEncoderFrame(ZOVORURE_AudioEncoder* handle, const void* pcm, int32_t bytes, void* out,
                                            uint32_t* out_bytes);

/* The same, but stops after the first piece that yields something. `*in_bytes` gives the length of the PCM and becomes
 * the length used, also when nothing came out; call again with the rest. For AAC the pieces are of 8192 bytes when the
 * length is just that, of 1024 when it is a multiple of 1024, and else of 320. */
ZOVORURE_API int ZOVORURE_AudioEncOneFrame(ZOVORURE_AudioEncoder* handle, const void* pcm, uint32_t* in_bytes,
                                           void* out, uint32_t* out_bytes);

ZOVORURE_API int ZOVORURE_CloseAudioEncoder(ZOVORURE_AudioEncoder* handle);

/* ==== AMR-NB ===================================================================================================== */
/* The 3GPP speech codec: 20 ms of 16-bit mono PCM at 8000 Hz in each frame. A handle is for one thread at a time. A
 * homing frame (TS 26.073) puts a codec back into its first state. */

typedef void AMR_Decoder;
typedef void AMR_Encoder;

enum { AMR_FRAME_SAMPLES = 160, AMR_MAX_FRAME_BYTES = 34 };

/* How a frame is written as bytes (TS 26.101). */
enum {
  AMR_FORMAT_STORAGE = 0, /* as in .amr files */
  AMR_FORMAT_IF1 = 1,     /* its checksum is written as 0 and not checked */
  AMR_FORMAT_IF2 = 2
};

/* The speech modes, by their bits per second. */
enum {
  AMR_MODE_4750 = 0,
  AMR_MODE_5150 = 1,
  AMR_MODE_5900 = 2,
  AMR_MODE_6700 = 3,
  AMR_MODE_7400 = 4,
  AMR_MODE_7950 = 5,
  AMR_MODE_10200 = 6,
  AMR_MODE_12200 = 7
};

/* A call that is refused for its arguments leaves the codec and the output as they are. */
#define AMR_ERROR_MODE 0xB1222001u    /* a mode above 8 */
#define AMR_ERROR_FORMAT 0xB1222002u  /* no AMR_FORMAT_... */
#define AMR_ERROR_HANDLE 0xB1222011u  /* a null handle */
#define AMR_ERROR_INPUT 0xB1222012u   /* a null input */
#define AMR_ERROR_OUTPUT 0xB1222013u  /* a null output */
#define AMR_ERROR_INIT 0xB1222101u    /* the codec could not be made */
#define AMR_ERROR_ENCODER 0xB1222102u /* the encoder failed, as it does for mode 8, which is no speech mode */
#define AMR_ERROR_DECODER 0xB1222103u /* the decoder failed */

/* Returns 0 or an error. */
ZOVORURE_API uint32_t AMR_Decode_Init(AMR_Decoder** handle);

/* Decodes a frame, whose first byte tells its length, into AMR_FRAME_SAMPLES samples. A frame that is marked bad or
 * has no data is concealed. Returns 0 or an error. */
ZOVORURE_API uint32_t AMR_Decode_Frame(AMR_Decoder* handle, const uint8_t* frame, int16_t* pcm, uint32_t format);

/* Frees the decoder, if there is one, and sets `*handle` to null. */
ZOVORURE_API void AMR_Decode_Exit(AMR_Decoder** handle);

/* With a nonzero `dtx`, silence gives comfort-noise frames and frames without data. Returns 0 or an error. */
ZOVORURE_API uint32_t AMR_Encode_Init(AMR_Encoder** handle, int16_t dtx);

/* Encodes AMR_FRAME_SAMPLES samples, and clears their three low bits in place. Returns the bytes written to `out`,
 * from 1 to AMR_MAX_FRAME_BYTES, or an error. */
ZOVORURE_API uint32_t AMR_Encode_Frame(AMR_Encoder* handle, int16_t* pcm, uint8_t* out, uint32_t mode, uint32_t format);

/* Frees the encoder, if there is one, and sets `*handle` to null. */
ZOVORURE_API void AMR_Encode_Exit(AMR_Encoder** handle);

/* ==== Talk-back ================================================================================================== */
/* Sound goes through ALSA's default devices. A call that opens one waits up to ten seconds for a sound server that
 * doesn't answer; a close doesn't wait for it. A device that goes away falls silent until it is opened again.
 *
 * A callback of this section may make any call, and may close its own handle. Once a close has returned, no callback
 * of that handle begins and none runs on another thread, so don't close while holding a lock that the callback takes.
 * A failed open leaves `*handle` as it was. */

/* The room for a path, in characters with the terminator. */
enum { ZOVORURE_AUDIO_PATH_SIZE = 260 };

/* ---- The microphone. These return 0, or -1, which an open also gives without a microphone. ---- */

typedef void ZOVORURE_AudioCapture;

/* Receives each full buffer on the capture thread, and may change it. Sound may be lost when it takes half a second.
 * It may be null, and may run before the open returns. */
typedef void (*AudioCaptureCallBack)(int16_t* pcm, uint32_t bytes, void* user);

/* 16-bit mono in buffers of 320 bytes, at 8000 Hz or at `rate`. */
ZOVORURE_API int ZOVORURE_OpenAudioCapture(ZOVORURE_AudioCapture** handle, void* user, AudioCaptureCallBack callback);
ZOVORURE_API int ZOVORURE_OpenAudioCaptureEx(ZOVORURE_AudioCapture** handle, uint32_t rate, void* user,
                                             AudioCaptureCallBack callback);

/* 16-bit mono in buffers of 1024 bytes, at the rate of a ZOVORURE_AUDIO_AAC_... type. Fails for any other type. */
ZOVORURE_API int ZOVORURE_OpenAudioCaptureAac(ZOVORURE_AudioCapture** handle, uint32_t codec, void* user,
                                              AudioCaptureCallBack callback);

/* PCM of 8 (unsigned), 16, 24 or 32 bits at 1000 to 384000 Hz. `buffer_bytes` is a multiple of nBlockAlign, up to
 * 16 MiB. ZOVORURE_SetUseSpeex has an effect only on 16-bit mono, and on all of it only when a buffer is a multiple of
 * 160 or 128 samples. */
ZOVORURE_API int ZOVORURE_OpenAudioCapturePCM(ZOVORURE_AudioCapture** handle, const WAVEFORMATEX* format,
                                              uint32_t buffer_bytes, void* user, AudioCaptureCallBack callback);

ZOVORURE_API int ZOVORURE_CloseAudioCapture(ZOVORURE_AudioCapture* handle);

/* ---- The microphone with an encoder. These return 0 or -1 unless they say otherwise. ---- */

typedef void ZOVORURE_ACE;

/* Receives each frame, an AudioFrameHeader and its payload, on a delivery thread. When it lags by 150 frames or 25000
 * bytes, those are dropped, for the save file too. It may be null, and may run before the open returns. */
typedef void (*ACEDataCallBack)(uint8_t* frame, uint32_t bytes, void* user);

/* Captures at the rate of `codec`, a ZOVORURE_AUDIO_... type. Fails without a microphone or an encoder for the type. */
ZOVORURE_API int ZOVORURE_ACEOpen(ZOVORURE_ACE** handle, uint32_t codec, void* user, ACEDataCallBack callback);

/* Drops the frames that are not yet delivered, and closes a save file. */
ZOVORURE_API int ZOVORURE_ACEClose(ZOVORURE_ACE* handle);

/* From now on the payloads also go, back to back, into a new file in the temporary folder that only this user can
 * open. For AAC that is an ADTS file. The host moves or deletes it. Returns 1 when saving is already on or no file can
 * be made. */
ZOVORURE_API int ZOVORURE_ACEStartSaveToFile(ZOVORURE_ACE* handle);

/* Returns 1 for success, also when saving was off, and -1 when a write failed: the file then ends before that frame. */
ZOVORURE_API int ZOVORURE_ACEStopSaveToFile(ZOVORURE_ACE* handle);

/* The path of the last save file, or an empty text, into room for ZOVORURE_AUDIO_PATH_SIZE characters. */
ZOVORURE_API int ZOVORURE_ACEGetSavePath(ZOVORURE_ACE* handle, char* path);
ZOVORURE_API int ZOVORURE_ACEGetSavePathW(ZOVORURE_ACE* handle, wchar_t* path);

/* The time from the first delivered frame to the latest. It begins anew when saving starts, and runs on after it stops.
 */
ZOVORURE_API int ZOVORURE_ACEGetTime(ZOVORURE_ACE* handle, uint32_t* ms);

/* ---- The audio player. These return 0 or -1 unless they say otherwise; a missing loudspeaker is no failure. ---- */

typedef void ZOVORURE_AudioPlayer;

/* A player with a queue of 100 frames and 64000 bytes. `delay_ms` is as for ZOVORURE_SetAudioDelay. The Ex call
 * stores the handle as an integer: `(ZOVORURE_AudioPlayer*)(intptr_t)*handle` is the player. */
ZOVORURE_API int ZOVORURE_OpenAudioPlayer(ZOVORURE_AudioPlayer** handle);
ZOVORURE_API int ZOVORURE_OpenAudioPlayerEx(int64_t* handle, int32_t delay_ms);

ZOVORURE_API int ZOVORURE_CloseAudioPlayer(ZOVORURE_AudioPlayer* handle);

/* Names the codec of the data to come, and opens the loudspeaker. Queued frames of another codec are dropped. Fails
 * for fewer than 12 bytes. */
ZOVORURE_API int ZOVORURE_InputAudioHead(ZOVORURE_AudioPlayer* handle, const AudioHead* head, uint32_t bytes);

/* Queues an AudioFrameHeader and its payload, with the header's stamp; `stamp` is only logged. A full queue is cut to
 * its newest 50 frames. Fails before the first head, and for fewer bytes than a header. */
ZOVORURE_API int ZOVORURE_InputAudioData(ZOVORURE_AudioPlayer* handle, const void* packet, uint32_t bytes,
                                         uint64_t stamp);

/* Queues one bare frame, or voice frames of one length. What doesn't fit is dropped. Fails before the first head. */
ZOVORURE_API int ZOVORURE_InputAudioFrame(ZOVORURE_AudioPlayer* handle, const void* data, uint32_t bytes,
                                          uint64_t stamp);

/* Returns ZOVORURE_BUFFER_FULL when the queue has no room for a frame of this size. */
ZOVORURE_API int ZOVORURE_CheckAudioData(ZOVORURE_AudioPlayer* handle, uint32_t bytes);

/* Empties the queue. */
ZOVORURE_API int ZOVORURE_ResetAudioPlayer(ZOVORURE_AudioPlayer* handle);

/* 0 closes the loudspeaker, which the next head opens again. Nonzero only empties the queue. */
ZOVORURE_API int ZOVORURE_PlayAudioSound(ZOVORURE_AudioPlayer* handle, uint32_t on);

/* Twice a second, a queue whose stamps span more than `ms` (for 0: 1500 or more) loses all but its newest quarter
 * second or so. So does one that holds frames for a second and a half. */
ZOVORURE_API int ZOVORURE_SetAudioDelay(ZOVORURE_AudioPlayer* handle, uint32_t ms);

/* From now on no frame is dropped for being late or for lack of room: the queue grows, and input fails when it can't.
 */
ZOVORURE_API int ZOVORURE_SetPureAudioMode(ZOVORURE_AudioPlayer* handle);

/* When the queue runs dry, the last sound is repeated for `count` buffers before silence follows. At first 0. */
ZOVORURE_API int ZOVORURE_SetNoDataEmptyCount(ZOVORURE_AudioPlayer* handle, uint32_t count);

/* 0 to 100, for this player alone. Ignored while the loudspeaker is closed, as it is before the first head. */
ZOVORURE_API int ZOVORURE_SetAudioVolume(ZOVORURE_AudioPlayer* handle, uint16_t volume);

/* A factor, limited to 1.0 .. 25.0. 0.0, as at first, stands for that of ZOVORURE_SetAudioGain. */
ZOVORURE_API int ZOVORURE_SetAudioPlayerGain(ZOVORURE_AudioPlayer* handle, double gain);

/* Does nothing. */
ZOVORURE_API int ZOVORURE_SetAudioAcc1Chn(ZOVORURE_AudioPlayer* handle, uint32_t value);

/* ---- The AAC file player. These return 0, or 1 for a failure. ---- */

typedef void ZOVORURE_AFP;

enum {
  ZOVORURE_AFP_PROGRESS = 1, /* at the first frame, and at each new second */
  ZOVORURE_AFP_END = 2       /* once; silence follows until a stop */
};

/* Runs on the thread that feeds the loudspeaker, so return quickly. Messages and the play time are ahead of what is
 * heard by up to four frames, which a stop at ZOVORURE_AFP_END cuts off. */
typedef void (*AFPMsgCallBack)(uint32_t message, uint32_t seconds, void* user);

ZOVORURE_API int ZOVORURE_AFPOpen(ZOVORURE_AFP** handle);
ZOVORURE_API int ZOVORURE_AFPClose(ZOVORURE_AFP* handle);

/* A null callback removes it. Like a start and a stop, this waits for a callback that is running. */
ZOVORURE_API int ZOVORURE_AFPSetFUNMsgCB(ZOVORURE_AFP* handle, void* user, AFPMsgCallBack callback);

/* Stops what is playing, reads an ADTS file of less than 100 MiB into memory and plays it up to its end or its first
 * broken header. Fails when there is no whole frame, or the path exceeds ZOVORURE_AUDIO_PATH_SIZE. Without a
 * loudspeaker it succeeds, but the play time stands still and no message comes. */
ZOVORURE_API int ZOVORURE_AFPStartPlay(ZOVORURE_AFP* handle, const char* path);
ZOVORURE_API int ZOVORURE_AFPStartPlayW(ZOVORURE_AFP* handle, const wchar_t* path);

/* Nonzero pauses; 0 goes on from the same place. A start ends a pause. */
ZOVORURE_API int ZOVORURE_AFPPause(ZOVORURE_AFP* handle, uint32_t pause);

ZOVORURE_API int ZOVORURE_AFPStopPlay(ZOVORURE_AFP* handle);

/* Both count each frame's length in whole milliseconds, and keep their values after a stop. */
ZOVORURE_API int ZOVORURE_AFPGetTotalTime(ZOVORURE_AFP* handle, uint32_t* ms);
ZOVORURE_API int ZOVORURE_AFPGetPlayTime(ZOVORURE_AFP* handle, uint32_t* ms);

/* ---- Echo cancellation, which the library doesn't have. ---- */

/* Returns 1 and touches none of its arguments. */
ZOVORURE_API int ZOVORURE_OpenEchoCancellation(uint64_t* canceller, ZOVORURE_AudioPlayer* player,
                                               ZOVORURE_AudioCapture* capture);

/* Does nothing. Returns 1 for 0, and 0 for any other value. */
ZOVORURE_API int ZOVORURE_CloseEchoCancellation(uint64_t canceller);

/* ==== Players ==================================================================================================== */

/* A play handle gets one player in its life: a file player from ZOVORURE_OpenFile or a stream player from
 * ZOVORURE_OpenStream. Calls return 0, or -1 for a handle without a player of the kind that they serve, unless they
 * say more.
 *
 * Inside a callback, most calls on its player work: pause, rate, sound, display, snapshots, recording, callback setters
 * and every question. Those that would have to wait for the calling thread return -1 and do nothing; they are marked
 * "Not from a callback". (So do snapshots and texts while a device decodes.) The end callback is free to make any call
 * but ZOVORURE_ClosePlayHandle. Towards other handles a callback is an ordinary thread of the host, so the callbacks
 * of two handles must not control each other. */
typedef struct PlayHandle PlayHandle;

/* Stores a handle without a player in `*handle`. */
ZOVORURE_API int ZOVORURE_OpenPlayHandle(PlayHandle** handle);

/* Stops and frees the player and the handle. No callback runs once it has returned. Not from any callback. */
ZOVORURE_API int ZOVORURE_ClosePlayHandle(PlayHandle* handle);

/* Saves the picture of one H.264 I-frame, parameter sets included, as a BMP file. Needs no player. */
ZOVORURE_API int ZOVORURE_IFrameToBMP(const void* frame, uint32_t length, const char* path);

/* ---- Files ---- */

/* Gives the handle a file player for a native or ".mpg" recording. `display_option` is ZOVORURE_DISPLAY_...
 * Returns 0 EVEN WHEN THE FILE CAN'T BE READ; ZOVORURE_Play and ZOVORURE_GetFileInfo then return 1. -1 when the handle
 * has a player already. */
ZOVORURE_API int ZOVORURE_OpenFile(PlayHandle* handle, const char* path, uint32_t display_option);

/* Stops and closes the file. The handle can't be given another. Not from a callback. */
ZOVORURE_API int ZOVORURE_CloseFile(PlayHandle* handle);

/* The begin and the length of the recording. 1 without a file. */
ZOVORURE_API int ZOVORURE_GetFileInfo(PlayHandle* handle, RecFileSummary* summary);

/* Plays from the beginning, at normal rate and with sound off: ZOVORURE_PlaySound comes after this call. 1 without a
 * file. Not from a callback. */
ZOVORURE_API int ZOVORURE_Play(PlayHandle* handle);

/* Ends play and switches sound off. Steps and seeks show nothing until the next ZOVORURE_Play. Not from a callback. */
ZOVORURE_API int ZOVORURE_Stop(PlayHandle* handle);

/* Pauses and shows the next picture, if there is one. Like every step and seek, it returns with its picture on screen,
 * unless another thread is drawing, which then draws it. It doesn't wait for a callback that runs on the decode thread,
 * which may wait for a lock that the caller holds: the step decodes in its place, and DecCallBack gets the picture once
 * that callback has returned. A decoder that gives no picture is waited for up to three seconds. Not from a
 * callback. */
ZOVORURE_API int ZOVORURE_OneByOne(PlayHandle* handle);

/* Pauses and shows the I-frame after the picture on screen or, with `forward` 0, the one before it. -1 when there is
 * none. Not from a callback. */
ZOVORURE_API int ZOVORURE_PlayOneIFrame(PlayHandle* handle, uint32_t forward);

/* Runs on the play thread, once, after the last picture was shown; and again if play reaches the end again. `reason`
 * is 0. */
typedef void (*EndCallBack)(uint32_t reason, void* user);

ZOVORURE_API int ZOVORURE_SetEndCallBack(PlayHandle* handle, void* user, EndCallBack callback);

/* ---- Streams ---- */

enum {
  /* Smooth: pictures are held back until the minimum delay is queued, and then follow their stamps. After a dropout,
   * as when a camera drops off and comes back, the buffer fills again and play goes on at the minimum delay with the
   * first picture that came: the time that the input was away is not waited out once more. Once the maximum delay or
   * more is queued, as after a link that stalled and then sent all that it held at once, play leaves out what lies
   * before an I-frame further on and goes on from there without waiting out the time that it left out: from the newest
   * I-frame that leaves at least the minimum delay queued or, when that leaves the maximum or more, from the oldest
   * that leaves less; when each leaves the maximum or more, from the newest. The sound before it goes too, and every
   * picture after it is shown. While such a backlog still comes in faster than real time, the picture on screen stays
   * and nothing is decoded, so that play leaps once, to the I-frame that it goes on at, and DecCallBack gets none of
   * the pictures left out. A camera's clock that is set while it streams is no backlog: a stamp that leaps ahead of the
   * one before by more than the time between their arrivals and a quarter second, or back by more than reordering does,
   * counts as one frame, so every picture is shown and the screen doesn't stand still for the leap; so does such a leap
   * inside a backlog. Video that is more than 10 s over the maximum delay while play can't catch up, as during a pause,
   * is dropped up to an I-frame. */
  ZOVORURE_STREAM_LIVE = 0,
  /* For recordings that are fetched from a recorder: whole frames are kept in a temporary file and played from there by
   * their stamps, so that they can be sought and stepped. */
  ZOVORURE_STREAM_TEMP_FILE = 1,
  /* The default: every picture is shown as soon as it is decoded. When more than 50 frames back up, video is dropped up
   * to an I-frame. */
  ZOVORURE_STREAM_DIRECT = 2
};

/* Gives the handle a stream player, which plays at once, and expects H.264 and the default audio codec until a
 * StreamAttr says otherwise. Its video queue starts with `video_queue_bytes` and grows when needed, up to 256 MiB.
 * `display_option` is ZOVORURE_DISPLAY_... -1 when the handle has a player already. */
ZOVORURE_API int ZOVORURE_OpenStream(PlayHandle* handle, uint64_t ignored1, uint32_t ignored2,
                                     uint32_t video_queue_bytes, uint32_t display_option);

/* Ends play and any recording. The handle can't be given another stream. Not from a callback. */
ZOVORURE_API int ZOVORURE_CloseStream(PlayHandle* handle);

/* Drops all that was received and not yet shown, ends any recording and waits for an I-frame, whose picture is shown
 * even during a pause. Not from a callback. */
ZOVORURE_API int ZOVORURE_ResetStream(PlayHandle* handle);

/* `mode` is ZOVORURE_STREAM_...; any other value counts as ZOVORURE_STREAM_LIVE. What the temporary file held is gone,
 * also when ZOVORURE_STREAM_TEMP_FILE is set again. The live or direct mode in force, set again, changes nothing. Not
 * from a callback. */
ZOVORURE_API int ZOVORURE_SetStreamMode(PlayHandle* handle, uint32_t mode);

/* The delays of ZOVORURE_STREAM_LIVE, at first [CONFIG] VideoMinDelay and VideoMaxDelay (2000 and 6000): play starts,
 * and after a dropout resumes, once `min_ms` of video is queued, and catches up once `max_ms` or more is queued. 1
 * unless 100 <= min_ms < max_ms <= 60000. With [CONFIG] VideoDelayEnable=0 it does nothing and returns 0. */
ZOVORURE_API int ZOVORURE_SetDelayTime(PlayHandle* handle, uint32_t min_ms, uint32_t max_ms);

/* Resizes the video queue, unless it holds more than `bytes`. */
ZOVORURE_API int ZOVORURE_StreamSetPlayBuffer(PlayHandle* handle, uint32_t bytes);

/* Applies a StreamAttr. One that changes the video codec or the resolution class resets the stream, so send it before
 * the frames and before starting a recording. A block that is too short or lacks the magic changes nothing, and still
 * gives 0: a recording goes on, and the block that the next one starts with is the last valid one. A valid block with
 * the video codec, resolution and sound that a recording began with leaves it running (see
 * ZOVORURE_StartPlayRecord). Another sound codec takes over at the next frame without waiting for the decoded-audio
 * callback, whose last frame of the codec before may still come after this has returned. Not from a callback. */
ZOVORURE_API int ZOVORURE_SetStreamAttr(PlayHandle* handle, const void* attr, uint32_t length);

/* Takes one whole frame of type ZOVORURE_FRAME_... Video before the first I-frame is dropped with 0.
 * ZOVORURE_BUFFER_FULL when the frame's queue is full or the temporary file can't be written, ZOVORURE_TYPE_REFUSED
 * for ZOVORURE_FRAME_RESERVED, -1 for an unknown type (0 in ZOVORURE_STREAM_TEMP_FILE) and after the close. Not from a
 * callback. */
ZOVORURE_API int ZOVORURE_InputFrameData(PlayHandle* handle, const void* data, uint32_t length, uint32_t type,
                                         uint64_t stamp);

/* Takes any chunk of the recorders' framed stream, and plays its video records (00 "0dc", 00 "1dc") and audio records
 * ("02dc"). Such frames are neither recorded nor kept in the temporary file. ZOVORURE_BUFFER_FULL when none of the
 * chunk was taken, -1 after the close. Not from a callback. */
ZOVORURE_API int ZOVORURE_InputStreamData(PlayHandle* handle, const void* bytes, uint32_t length);

/* The free bytes of the video queue. */
ZOVORURE_API int ZOVORURE_GetSourceBufferRemain(PlayHandle* handle, uint32_t* bytes);

/* The frames of all types in the temporary file that are yet to be read. -1, with 0 stored, when there are none. */
ZOVORURE_API int ZOVORURE_GetVideoFrameNum(PlayHandle* handle, uint32_t* count);

/* The stamp of the picture on screen or, before the first, that of the sound being played. */
ZOVORURE_API int ZOVORURE_GetPlayStamp(PlayHandle* handle, uint64_t* stamp);

/* Goes to the first I-frame in the temporary file at or after `stamp`; to any frame while no I-frame has arrived. -1
 * when there is none, or `stamp` lies more than 3 s before the first frame. Not from a callback. */
ZOVORURE_API int ZOVORURE_SeekIFramStamp(PlayHandle* handle, uint64_t stamp);

/* Pauses and steps through the temporary file: to the next picture, to the next I-frame (`i_frames_only`), or to the
 * I-frame before the picture on screen (`backward`). -1 when there is none. Not from a callback. */
ZOVORURE_API int ZOVORURE_PlayOneFrameData(PlayHandle* handle, uint32_t backward, uint32_t i_frames_only);

/* Records whole frames from the next I-frame on, to an MP4 file for a ".mp4" name and a native one otherwise. A file
 * that is cut off keeps its frames: a native one all that was written, an MP4 one all up to a second of media before
 * the cut (see Recordings).
 * `path_kind` is ZOVORURE_PATH_... Frames are recorded as they arrive, each once and in the order of arrival, from any
 * number of threads: one that a full queue refuses is recorded then, and not when the host offers it again (the same
 * type, stamp and bytes), even after frames of other media, nor in a recording started meanwhile. A host sends the
 * frames of each medium (pictures, sound, user data) in order, so any other frame of the medium tells that the refused
 * one won't come again: a host may give up on a refused frame and send the next, and the file holds it once. Frames
 * of a type that isn't a ZOVORURE_FRAME_... of a picture, sound or user data are never recorded. In
 * ZOVORURE_STREAM_TEMP_FILE too frames are recorded as they arrive, so what play does with them (I-frame or fast play,
 * seeks, steps, pauses) changes nothing in the file, and frames that arrived before the start are not in it even when
 * play reads them back later. A reset, a StreamAttr whose video codec, resolution or sound (audio codec and
 * parameters) differs from the one that the recording began with, and a picture or user-data frame that can't be
 * written end the recording; the same attributes again, as a camera sends them at each reconnection, change nothing.
 * A piece of sound that can't be written, as when it is damaged, is left out and the recording goes on, and
 * ZOVORURE_StopPlayRecord then gives ZOVORURE_FRAMES_LOST; unless the player had refused it, and it is written when
 * the host offers it again. An MP4 file needs its StreamAttr before its first I-frame.
 *
 * Each recording writes on a thread of its own: the input call only copies the frame into the recording's queue, so
 * a disk that is slow for a while holds up neither input nor play. A disk that falls behind by more than the queue
 * holds, 4 seconds or 8 MiB of frames, ends the recording as a write that fails does: what was taken before is written,
 * and GetPlayRecordStatus says 1 from then on. When the disk refuses the close of a recording that ended, its thread
 * tries the close again, after waits that grow from a quarter of a second to eight seconds, until it is finished or
 * the recording is stopped. Opening the file happens in this call. 0 when a recording runs afterwards, 1 when none
 * does, and always 1 while the stream isn't open. */
ZOVORURE_API int ZOVORURE_StartPlayRecord(PlayHandle* handle, const void* path, uint32_t path_kind);

/* Returns once the file is finished: every frame taken is written, and the close with them. When the disk still
 * refuses the close, this makes a last attempt and gives it up, keeping what was written. It also reports a recording
 * that ended by itself (a write that failed, a disk that fell behind, a reset, another StreamAttr,
 * ZOVORURE_CloseStream) and lost frames, once; ZOVORURE_StartPlayRecord forgets that.
 * - 0: the file is finished, with every frame taken.
 * - ZOVORURE_FRAMES_LOST: kept up to here. The file holds at least its first picture, and all that was written: every
 *   frame taken but the pieces of sound that couldn't be written, or up to where the recording ended by itself. A
 *   native file whose close couldn't be finished lacks its index table, which readers rebuild from the records; an
 *   MP4 one plays what its fragments hold, all but the last second at most.
 * - 1: nothing kept. No recording ran since the last stop, or not one picture of it could be written. */
ZOVORURE_API int ZOVORURE_StopPlayRecord(PlayHandle* handle);

/* 0 while a recording runs, ZOVORURE_FRAMES_LOST while one runs that has lost frames, 1 when none runs (also after a
 * recording ended by itself, which ZOVORURE_StopPlayRecord then reports). */
ZOVORURE_API int ZOVORURE_GetPlayRecordStatus(PlayHandle* handle);

/* ---- Controls of both kinds of player ---- */

/* Nonzero pauses picture and sound, 0 resumes. A player that isn't paused goes on at its pace when told to resume: a
 * window may apply its state as often as it likes. The same holds for the other controls given the value in force
 * (ZOVORURE_SetPlayRate, ZOVORURE_SetPlayIFrame, ZOVORURE_SetDelayTime, ZOVORURE_PlaySound while the sound plays) and
 * for ZOVORURE_FlashWnd. */
ZOVORURE_API int ZOVORURE_Pause(PlayHandle* handle, uint32_t pause);

/* 0 is normal. N > 0 is N times as fast, and from 5 on only I-frames are shown; N < 0 is 2 |N| times as slow. A rate
 * other than 0 stops the sound, and 0 brings it back; ZOVORURE_PlaySound plays it at any rate. Ends a pause. A live
 * or direct stream keeps its own pace, and leaves the rate as it was set for play from the temporary file. */
ZOVORURE_API int ZOVORURE_SetPlayRate(PlayHandle* handle, int32_t rate);

/* A file player gives MILLISECONDS from the begin to the picture on screen, and 1 without a file. A stream player
 * gives SECONDS from the first frame of the temporary file to the next one to be read, and -1 when all have been. */
ZOVORURE_API int ZOVORURE_GetPlayTime(PlayHandle* handle, uint32_t* time);

/* Goes to an I-frame near `ms` from the begin of the file, or to the first at or after it in the temporary file. A
 * pause holds. When there is none, a file player returns 1 and a stream player -1. Not from a callback. */
ZOVORURE_API int ZOVORURE_SetPlayTime(PlayHandle* handle, uint32_t ms);

/* Nonzero: only I-frames are decoded. 0 goes on with the picture after the one on screen. A ZOVORURE_STREAM_LIVE
 * stream shows each I-frame as its stamp is due, with the delay that it had, and doesn't buffer between them; 0 goes
 * on at the first picture that can still be decoded, at the latest the next I-frame, with the delay that play had
 * before, or with the minimum delay when play has to fill its buffer again for that I-frame; the sound follows. */
ZOVORURE_API int ZOVORURE_SetPlayIFrame(PlayHandle* handle, uint32_t on);

/* Nonzero: a stream plays the I-frames of its temporary file backward. A file runs through its I-frames forward, 25 a
 * second; step it backward with ZOVORURE_PlayOneIFrame. */
ZOVORURE_API int ZOVORURE_SetPlayBackIFrame(PlayHandle* handle, uint32_t on);

/* 0: video and user data are dropped undecoded, while time and sound go on. Nonzero resumes at an I-frame. */
ZOVORURE_API int ZOVORURE_SetDecodeVideo(PlayHandle* handle, uint32_t on);

/* Save the picture on screen in its own size. -1 when there is none or the file can't be written. */
ZOVORURE_API int ZOVORURE_CaptureBMP(PlayHandle* handle, const char* path);
ZOVORURE_API int ZOVORURE_CaptureJPEG(PlayHandle* handle, const char* path);

/* Switch sound on and off; it is off at first. 1 when it was so already. A missing loudspeaker is no error. Sound is
 * heard with the picture on screen: in ZOVORURE_STREAM_LIVE it waits out the delay with its pictures, and sound that
 * falls well behind the picture is dropped. Sound of a stream that no loudspeaker plays and no picture goes with, as
 * from a camera that sends sound alone, never fills its queue: the oldest makes room, and every frame is taken. */
ZOVORURE_API int ZOVORURE_PlaySound(PlayHandle* handle);
ZOVORURE_API int ZOVORURE_StopSound(PlayHandle* handle);

/* 0 to 100. Counts only while sound is playing, so it comes after ZOVORURE_PlaySound. */
ZOVORURE_API int ZOVORURE_SetVolume(PlayHandle* handle, uint16_t volume);

/* A factor on this player's sound, limited to 1.0 .. 25.0. With 0.0, that of ZOVORURE_SetAudioGain holds. */
ZOVORURE_API int ZOVORURE_SetGain(PlayHandle* handle, double gain);

/* These two do nothing and always return -1. */
ZOVORURE_API int ZOVORURE_SearchFrame(PlayHandle* handle, uint64_t ignored1, uint32_t ignored2, uint32_t ignored3);
ZOVORURE_API int ZOVORURE_SetSourceBufCallBack(PlayHandle* handle, uint32_t ignored1, void (*ignored2)(void),
                                               uint32_t ignored3);

/* ---- A player's window ---- */

/* Shows the pictures in the whole of `window`; 0 is no window. Nothing is drawn in the previous window once this has
 * returned. The library doesn't watch for exposures: call ZOVORURE_FlashWnd when the window needs painting. */
ZOVORURE_API int ZOVORURE_SetPlayWnd(PlayHandle* handle, HWND window);

/* The same for an area of the window, which keeps its place and size when the window is resized. A null or empty area
 * is the whole window. `reserved` is ignored. */
ZOVORURE_API int ZOVORURE_SetPlayWndEx(PlayHandle* handle, HWND window, const ZOVORURE_Rect* area, uint32_t reserved);

/* Makes the next draw ask the X server for the window's size. Without this call the picture follows a resize as soon
 * as the server has reported it. */
ZOVORURE_API int ZOVORURE_AdjustedWndRect(PlayHandle* handle);

/* Sets the colour controls (see "Display"), or with `reset` nonzero makes all four neutral. They change what the
 * window shows, not snapshots or what callbacks get. */
ZOVORURE_API int ZOVORURE_SetColorParams(PlayHandle* handle, int32_t contrast, int32_t brightness, int32_t saturation,
                                         int32_t hue, uint32_t reset);

/* Gives the colour controls in force. Brightness and hue may be negative: read all four as int32_t. */
ZOVORURE_API int ZOVORURE_GetColorParams(PlayHandle* handle, uint32_t* contrast, uint32_t* brightness,
                                         uint32_t* saturation, uint32_t* hue);

/* Shows `text` over the pictures, 18 pixels high, in place of the earlier one with this index; an empty text removes
 * it. A line ends at '\n'. An index of ZOVORURE_OSD_COUNT or more shows nothing. `x` and `y` give its top left corner
 * in pixels of the area shown, `anchor` is ZOVORURE_ANCHOR_... and `color` is ZOVORURE_RGB.
 * While a device decodes (ZOVORURE_SetUseDXVA2) there is one text whatever the index, placed and sized in pixels of the
 * picture. */
ZOVORURE_API int ZOVORURE_ShowOSDText(PlayHandle* handle, uint32_t index, const char* text, uint32_t x, uint32_t y,
                                      uint32_t anchor, uint32_t color);

/* `mode` is a sum of ZOVORURE_MIRROR_... bits; others are ignored. */
ZOVORURE_API int ZOVORURE_SetMirrorMode(PlayHandle* handle, uint32_t mode);

/* Magnifies the picture to `percent`, limited to ZOVORURE_ZOOM_NONE .. ZOVORURE_ZOOM_MAX. What is shown at (x, y), each
 * 0 .. ZOVORURE_VIEW_SCALE, stays there as far as the picture's edges allow. */
ZOVORURE_API int ZOVORURE_SetZoom(PlayHandle* handle, uint32_t percent, uint32_t x, uint32_t y);

/* With `on` nonzero, takes hold of a magnified picture at `point` (ZOVORURE_POINT), as when a mouse button goes down.
 * With 0, lets go; the picture stays where it is. */
ZOVORURE_API int ZOVORURE_SetOffsetStart(PlayHandle* handle, uint32_t on, uint64_t point);

/* Drags what is held to `point`, as far as the picture's edges allow. Call it for every move. -1 when nothing is held.
 */
ZOVORURE_API int ZOVORURE_SetOffsetEnd(PlayHandle* handle, uint64_t point);

/* Draws the picture on screen again, on the player's thread: at once, or half a second after the last draw. A stream
 * player does so by itself whenever it draws nothing else. -1 once the file or stream is closed. */
ZOVORURE_API int ZOVORURE_FlashWnd(PlayHandle* handle);

/* ---- A player's callbacks ---- */

/* Null is no callback. Once a setter has returned, the callback that it replaced is no longer running, unless the
 * setter was called from inside one. Mind the two that take `user` last. */

/* Runs on the decode thread for each user-data frame of a stream, in its place among the video frames and with the
 * stamp of the one before it. A file's user data isn't delivered. */
typedef void (*UsrDataCallBack)(const uint8_t* data, uint32_t length, uint32_t type, uint64_t stamp, void* user);

ZOVORURE_API int ZOVORURE_SetUsrDataBack(PlayHandle* handle, void* user, UsrDataCallBack callback);

/* Each picture once, in the order of showing, up to two pictures before it is shown (see DecCallBack). */
ZOVORURE_API int ZOVORURE_SetDecCallBack(PlayHandle* handle, void* user, DecCallBack callback);

/* The size of the next picture and every change of it, on the decode thread. */
ZOVORURE_API int ZOVORURE_SetSizeCallBack(PlayHandle* handle, SizeCallBack callback, void* user);

/* Every audio frame that is played, on the loudspeaker's thread. */
ZOVORURE_API int ZOVORURE_SetAudioDecDataCallBack(PlayHandle* handle, AudioDecDataCallBack callback, void* user);

/* Before and after every draw (see "Display"). The one before costs a copy of each picture. */
ZOVORURE_API int ZOVORURE_SetDecCBEx(PlayHandle* handle, void* user, DecCBExCallBack callback);
ZOVORURE_API int ZOVORURE_SetDisplayCallBack(PlayHandle* handle, void* user, DisplayCallBack callback);

/* ==== Playback groups ============================================================================================ */

/* A group plays several cameras of one recorder in step. Each channel is a stream player in ZOVORURE_STREAM_TEMP_FILE,
 * and shows a picture when the group's clock is less than half a second short of its stamp. The clock starts at the
 * first I-frame and waits when input runs out.
 *
 * Each call does for a channel what its namesake without "MPB" does for a player. THE FAILURE RESULT HERE IS 1, for a
 * null handle or pointer, a wrong index and a call that is marked "Not from a callback"; and three calls return 1
 * when they succeed. `index` counts from 0, and where it says "or all" may be ZOVORURE_ALL_CHANNELS. */
typedef struct ZOVORURE_Group ZOVORURE_Group;

enum { ZOVORURE_MAX_CHANNELS = 15 };
#define ZOVORURE_ALL_CHANNELS UINT32_C(0xFFFFFFFF)

/* Stores a group of 1 to ZOVORURE_MAX_CHANNELS channels in `*handle`. */
ZOVORURE_API int ZOVORURE_MPBOpenPlayHandle(ZOVORURE_Group** handle, uint32_t channels);

/* Frees the group, and returns 1. From a callback it does nothing and returns -1. */
ZOVORURE_API int ZOVORURE_MPBClosePlayHandle(ZOVORURE_Group* handle);

/* Starts all channels. `ids` has one number for each, by which its frames will come. Not from a callback. */
ZOVORURE_API int ZOVORURE_MPBOpenStream(ZOVORURE_Group* handle, const uint32_t* ids, uint64_t ignored1,
                                        uint32_t ignored2, uint32_t video_queue_bytes, uint32_t display_option);

/* Stops all channels, until the next ZOVORURE_MPBOpenStream. Not from a callback. */
ZOVORURE_API int ZOVORURE_MPBCloseStream(ZOVORURE_Group* handle);

/* One channel, or all and the clock with them. Not from a callback. */
ZOVORURE_API int ZOVORURE_MPBResetStream(ZOVORURE_Group* handle, uint32_t index);

/* One channel or all, once the streams are open. The clock is left alone. Not from a callback. */
ZOVORURE_API int ZOVORURE_MPBSetStreamAttr(ZOVORURE_Group* handle, uint32_t index, const void* attr, uint32_t length);

/* A frame for the channel with this id (in a group of one, any id), with that channel's result; 1 when none has it. A
 * StreamAttr goes to every channel and, when it is valid, restarts the clock; one that is too short or lacks the magic
 * changes nothing. -1 while the streams aren't open, and from a callback. */
ZOVORURE_API int ZOVORURE_MPBInputFrameData(ZOVORURE_Group* handle, uint32_t id, const void* data, uint32_t length,
                                            uint32_t type, uint64_t stamp);

/* All channels. */
ZOVORURE_API int ZOVORURE_MPBStreamSetPlayBuffer(ZOVORURE_Group* handle, uint32_t bytes);

/* One channel, with its result. */
ZOVORURE_API int ZOVORURE_MPBGetSourceBufferRemain(ZOVORURE_Group* handle, uint32_t index, uint32_t* bytes);
ZOVORURE_API int ZOVORURE_MPBGetVideoFrameNum(ZOVORURE_Group* handle, uint32_t index, uint32_t* count);

/* The most seconds that any channel has yet to read: what a host throttles its download by. */
ZOVORURE_API int ZOVORURE_MPBGetVideoFrameMaxSecond(ZOVORURE_Group* handle, int32_t* seconds);

/* Nonzero stops the clock. 0 resumes it, and every channel that a step has paused. */
ZOVORURE_API int ZOVORURE_MPBPause(ZOVORURE_Group* handle, uint32_t pause);

/* 0 is normal, N > 0 is N times as fast and N < 0 is |N| times as slow. Ends a pause. */
ZOVORURE_API int ZOVORURE_MPBSetPlayRate(ZOVORURE_Group* handle, int32_t rate);

/* Steps one channel; or all, which pauses the group and sets the clock to the latest picture shown. 0 also when there
 * is nothing to step to. Not from a callback. */
ZOVORURE_API int ZOVORURE_MPBPlayOneFrame(ZOVORURE_Group* handle, uint32_t index, uint32_t backward,
                                          uint32_t i_frames_only);

/* All channels. */
ZOVORURE_API int ZOVORURE_MPBSetPlayIFrame(ZOVORURE_Group* handle, uint32_t on);

/* Nonzero: the clock runs backward, for a host that sends I-frames in reverse order. A change of direction resets all
 * channels. Not from a callback. */
ZOVORURE_API int ZOVORURE_MPBSetPlayBackIFrame(ZOVORURE_Group* handle, uint32_t on);

/* The clock as a stamp, and in seconds from the first frame. Both are 0 before it starts. */
ZOVORURE_API int ZOVORURE_MPBGetPlayStamp(ZOVORURE_Group* handle, uint64_t* stamp);
ZOVORURE_API int ZOVORURE_MPBGetPlayTime(ZOVORURE_Group* handle, uint32_t* seconds);

/* Sets the clock, unless it has started and nothing later than `stamp` has arrived. The channels catch up with it or
 * wait for it; to go back, reset them and send the earlier frames again. */
ZOVORURE_API int ZOVORURE_MPBSetPlayStamp(ZOVORURE_Group* handle, uint64_t stamp);

/* Sets the clock whatever has arrived, and returns 1. */
ZOVORURE_API int ZOVORURE_MPBSeekIFramStamp(ZOVORURE_Group* handle, uint64_t stamp);

/* `windows` has one for each channel. Returns 1. */
ZOVORURE_API int ZOVORURE_MPBSetPlayWnd(ZOVORURE_Group* handle, const HWND* windows);

/* All channels. */
ZOVORURE_API int ZOVORURE_MPBAdjustedWndRect(ZOVORURE_Group* handle);

/* One channel or all. */
ZOVORURE_API int ZOVORURE_MPBFlashWnd(ZOVORURE_Group* handle, uint32_t index);
ZOVORURE_API int ZOVORURE_MPBSetMirrorMode(ZOVORURE_Group* handle, uint32_t index, uint32_t mode);
ZOVORURE_API int ZOVORURE_MPBSetColorParams(ZOVORURE_Group* handle, uint32_t index, int32_t contrast,
                                            int32_t brightness, int32_t saturation, int32_t hue, uint32_t reset);
ZOVORURE_API int ZOVORURE_MPBStopSound(ZOVORURE_Group* handle, uint32_t index);
ZOVORURE_API int ZOVORURE_MPBSetVolume(ZOVORURE_Group* handle, uint16_t volume, uint32_t index);

/* One channel, with its result. */
ZOVORURE_API int ZOVORURE_MPBGetColorParams(ZOVORURE_Group* handle, uint32_t index, uint32_t* contrast,
                                            uint32_t* brightness, uint32_t* saturation, uint32_t* hue);
ZOVORURE_API int ZOVORURE_MPBPlaySound(ZOVORURE_Group* handle, uint32_t index);
ZOVORURE_API int ZOVORURE_MPBSetUsrDataBack(ZOVORURE_Group* handle, uint32_t index, void* user,
                                            UsrDataCallBack callback);
ZOVORURE_API int ZOVORURE_MPBCaptureBMP(ZOVORURE_Group* handle, uint32_t index, const char* path);
ZOVORURE_API int ZOVORURE_MPBCaptureJPEG(ZOVORURE_Group* handle, uint32_t index, const char* path);
ZOVORURE_API int ZOVORURE_MPBStartPlayRecord(ZOVORURE_Group* handle, uint32_t index, const void* path,
                                             uint32_t path_kind);
ZOVORURE_API int ZOVORURE_MPBGetPlayRecordStatus(ZOVORURE_Group* handle, uint32_t index);

/* One channel, with its result; or all, with 0. */
ZOVORURE_API int ZOVORURE_MPBStopPlayRecord(ZOVORURE_Group* handle, uint32_t index);

#ifdef __cplusplus
}
#endif

#endif
