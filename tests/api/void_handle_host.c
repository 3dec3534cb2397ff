/* A host that keeps every handle of the audio objects, the AAC file player and the AMR codec in a `void*`, and gives
 * the player a picture callback whose planes are plain `uint8_t*`. It builds as C and, through
 * void_handle_host.cpp, as C++, both with every warning an error. It runs without a sound server: each call that
 * needs none is made for real and its result checked, and each that needs one is made and must fail cleanly. It
 * prints "ok" when all went as expected. */

#include <davoravevor/davoravevor.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

static int g_failures = 0;

static void Expect(int ok, const char* what) {
  if (!ok) {
    printf("failed: %s\n", what);
    ++g_failures;
  }
}

#define EXPECT(condition) Expect((condition) ? 1 : 0, #condition)

static void OnPicture(uint8_t* y, uint32_t y_stride, uint8_t* u, uint8_t* v, uint32_t uv_stride, uint32_t width,
                      uint32_t height, uint64_t stamp, uint32_t reserved, void* user) {
  (void)y, (void)y_stride, (void)u, (void)v, (void)uv_stride, (void)width, (void)height, (void)stamp, (void)reserved;
  (void)user;
}

static void OnCapture(int16_t* pcm, uint32_t bytes, void* user) {
  (void)pcm, (void)bytes, (void)user;
}

static void OnEncoded(uint8_t* frame, uint32_t bytes, void* user) {
  (void)frame, (void)bytes, (void)user;
}

static void OnMessage(uint32_t message, uint32_t seconds, void* user) {
  (void)message, (void)seconds, (void)user;
}

/* The colour controls are given as unsigned numbers, and brightness and hue may be negative. */
static void Players(void) {
  PlayHandle* handle = NULL;
  ZOVORURE_Group* group = NULL;
  const uint32_t set[4] = {100, (uint32_t)-20, 90, (uint32_t)-5};
  uint32_t got[4] = {0, 0, 0, 0};
  EXPECT(ZOVORURE_OpenPlayHandle(&handle) == 0);
  EXPECT(ZOVORURE_OpenStream(handle, 0, 0, 100000, 0) == 0);
  EXPECT(ZOVORURE_SetDecCallBack(handle, NULL, OnPicture) == 0);
  EXPECT(ZOVORURE_SetColorParams(handle, set[0], set[1], set[2], set[3], 0) == 0);
  EXPECT(ZOVORURE_GetColorParams(handle, &got[0], &got[1], &got[2], &got[3]) == 0);
  EXPECT(memcmp(got, set, sizeof got) == 0);
  EXPECT(ZOVORURE_ClosePlayHandle(handle) == 0);

  EXPECT(ZOVORURE_MPBOpenPlayHandle(&group, 2) == 0);
  EXPECT(ZOVORURE_MPBSetColorParams(group, 1, set[0], set[1], set[2], set[3], 0) == 0);
  memset(got, 0, sizeof got);
  EXPECT(ZOVORURE_MPBGetColorParams(group, 1, &got[0], &got[1], &got[2], &got[3]) == 0);
  EXPECT(memcmp(got, set, sizeof got) == 0);
  EXPECT(ZOVORURE_MPBClosePlayHandle(group) == 1);
}

static void Amr(void) {
  void* decoder = NULL;
  void* encoder = NULL;
  int16_t pcm[AMR_FRAME_SAMPLES];
  uint8_t frame[AMR_MAX_FRAME_BYTES];
  memset(pcm, 0, sizeof pcm);
  EXPECT(AMR_Decode_Init(&decoder) == 0 && decoder != NULL);
  EXPECT(AMR_Encode_Init(&encoder, 0) == 0 && encoder != NULL);
  EXPECT(AMR_Encode_Frame(encoder, pcm, frame, AMR_MODE_12200, AMR_FORMAT_STORAGE) == 32);
  EXPECT(AMR_Decode_Frame(decoder, frame, pcm, AMR_FORMAT_STORAGE) == 0);
  AMR_Decode_Exit(&decoder);
  AMR_Encode_Exit(&encoder);
  EXPECT(decoder == NULL && encoder == NULL);
}

static void Codecs(void) {
  void* encoder = NULL;
  void* decoder = NULL;
  AudioHead head;
  uint32_t bytes = 0, channels = 0, rate = 0, per_second = 0, bits = 0, used = 320;
  uint8_t pcm[640];
  uint8_t encoded[640 + 1024];
  int16_t decoded[640];
  memset(pcm, 0, sizeof pcm);

  EXPECT(ZOVORURE_OpenAudioEncoder(&encoder, ZOVORURE_AUDIO_G711A) == 0);
  EXPECT(ZOVORURE_AudioEncoderHead(encoder, &head, &bytes) == 0 && bytes == sizeof head);
  EXPECT(ZOVORURE_AudioEncoderFrame(encoder, pcm, 640, encoded, &bytes) == 0 && bytes == 12 + 320);
  EXPECT(ZOVORURE_AudioEncOneFrame(encoder, pcm, &used, encoded, &bytes) == 0 && used == 320);
  EXPECT(ZOVORURE_CloseAudioEncoder(encoder) == 0);

  EXPECT(ZOVORURE_OpenAudioDecoder(&decoder) == 0);
  EXPECT(ZOVORURE_AudioDecoderWaveFormat(decoder, &channels, &rate, &per_second, &bits) == 1);
  EXPECT(ZOVORURE_AudioDecoderHead(decoder, &head, sizeof head) == 0);
  EXPECT(ZOVORURE_AudioDecoderWaveFormat(decoder, &channels, &rate, &per_second, &bits) == 0 && rate == 8000);
  EXPECT(ZOVORURE_AudioDecoderFrame(decoder, encoded + 12, 160, decoded, &bytes) == 0 && bytes == 320);
  EXPECT(ZOVORURE_CloseAudioDecoder(decoder) == 0);
}

static void Microphone(void) {
  const WAVEFORMATEX format = {ZOVORURE_WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
  void* capture = NULL;
  void* encoder = NULL;
  char path[ZOVORURE_AUDIO_PATH_SIZE] = "";
  wchar_t wide_path[ZOVORURE_AUDIO_PATH_SIZE] = L"";
  uint32_t ms = 0;
  EXPECT(ZOVORURE_OpenAudioCapture(&capture, NULL, OnCapture) == -1);
  EXPECT(ZOVORURE_OpenAudioCaptureEx(&capture, 16000, NULL, OnCapture) == -1);
  EXPECT(ZOVORURE_OpenAudioCaptureAac(&capture, ZOVORURE_AUDIO_AAC_16000, NULL, OnCapture) == -1);
  EXPECT(ZOVORURE_OpenAudioCapturePCM(&capture, &format, 320, NULL, OnCapture) == -1);
  EXPECT(capture == NULL);
  EXPECT(ZOVORURE_CloseAudioCapture(capture) == -1);

  EXPECT(ZOVORURE_ACEOpen(&encoder, ZOVORURE_AUDIO_G711A, NULL, OnEncoded) == -1);
  EXPECT(encoder == NULL);
  EXPECT(ZOVORURE_ACEStartSaveToFile(encoder) == -1);
  EXPECT(ZOVORURE_ACEStopSaveToFile(encoder) == -1);
  EXPECT(ZOVORURE_ACEGetSavePath(encoder, path) == -1);
  EXPECT(ZOVORURE_ACEGetSavePathW(encoder, wide_path) == -1);
  EXPECT(ZOVORURE_ACEGetTime(encoder, &ms) == -1);
  EXPECT(ZOVORURE_ACEClose(encoder) == -1);
}

static void AudioPlayer(void) {
  void* player = NULL;
  int64_t delayed = 0;
  AudioHead head;
  uint8_t packet[12 + 160];
  uint64_t canceller = 7;
  memset(&head, 0, sizeof head);
  head.codec = ZOVORURE_AUDIO_G711A;
  memset(packet, 0, sizeof packet);
  packet[0] = 160;

  EXPECT(ZOVORURE_OpenAudioPlayer(&player) == 0);
  EXPECT(ZOVORURE_SetAudioDelay(player, 500) == 0);
  EXPECT(ZOVORURE_SetNoDataEmptyCount(player, 2) == 0);
  EXPECT(ZOVORURE_SetAudioAcc1Chn(player, 1) == 0);
  EXPECT(ZOVORURE_InputAudioHead(player, &head, sizeof head) == 0);
  EXPECT(ZOVORURE_InputAudioData(player, packet, sizeof packet, 0) == 0);
  EXPECT(ZOVORURE_InputAudioFrame(player, packet + 12, 160, 0) == 0);
  EXPECT(ZOVORURE_CheckAudioData(player, 160) == 0);
  EXPECT(ZOVORURE_SetAudioVolume(player, 50) == 0);
  EXPECT(ZOVORURE_SetAudioPlayerGain(player, 2.0) == 0);
  EXPECT(ZOVORURE_PlayAudioSound(player, 1) == 0);
  EXPECT(ZOVORURE_ResetAudioPlayer(player) == 0);
  EXPECT(ZOVORURE_OpenEchoCancellation(&canceller, player, NULL) == 1 && canceller == 7);
  EXPECT(ZOVORURE_CloseAudioPlayer(player) == 0);

  EXPECT(ZOVORURE_OpenAudioPlayerEx(&delayed, 500) == 0 && delayed != 0);
  player = (void*)(intptr_t)delayed;
  EXPECT(ZOVORURE_SetPureAudioMode(player) == 0);
  EXPECT(ZOVORURE_CloseAudioPlayer(player) == 0);
}

static void FilePlayer(void) {
  void* player = NULL;
  uint32_t ms = 1;
  EXPECT(ZOVORURE_AFPOpen(&player) == 0);
  EXPECT(ZOVORURE_AFPSetFUNMsgCB(player, NULL, OnMessage) == 0);
  EXPECT(ZOVORURE_AFPStartPlay(player, "missing.aac") == 1);
  EXPECT(ZOVORURE_AFPStartPlayW(player, L"missing.aac") == 1);
  EXPECT(ZOVORURE_AFPPause(player, 1) == 0);
  EXPECT(ZOVORURE_AFPGetTotalTime(player, &ms) == 0 && ms == 0);
  EXPECT(ZOVORURE_AFPGetPlayTime(player, &ms) == 0 && ms == 0);
  EXPECT(ZOVORURE_AFPStopPlay(player) == 0);
  EXPECT(ZOVORURE_AFPClose(player) == 0);
}

int main(void) {
  Players();
  Amr();
  Codecs();
  Microphone();
  AudioPlayer();
  FilePlayer();
  if (g_failures == 0) printf("ok\n");
  return g_failures;
}
