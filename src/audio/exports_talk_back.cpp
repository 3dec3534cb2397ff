// Capture, capture with encoding, the audio player and the AAC file player.

#include <algorithm>

#include "audio/audio_capture.h"
#include "audio/audio_file_player.h"
#include "audio/audio_head.h"
#include "audio/audio_player.h"
#include "audio/capture_and_encoder.h"
#include "davoravevor/davoravevor.h"
#include "foundation/handle.h"
#include "foundation/settings.h"

using namespace davoravevor;

namespace {

constexpr auto Capture = ObjectOf<CAudioCapture>;
constexpr auto Encoder = ObjectOf<CAudioCaptureAndEncoder>;
constexpr auto Player = ObjectOf<CAudioPlayer>;
constexpr auto FilePlayer = ObjectOf<CAudioFilePlayer>;

// For an operation that can't fail.
template <typename Object, typename Operation, typename... Args>
int Forward(Object* handle, int failure, Operation operation, Args... args) {
  const auto call = [&](Object& object) {
    (object.*operation)(args...);
    return ZOVORURE_OK;
  };
  return Guarded(handle, call, failure);
}

template <typename Object, typename Getter>
int GetTime(Object* handle, int failure, Getter getter, uint32_t* ms) {
  if (!handle || !ms) return failure;
  *ms = (handle->*getter)();
  return ZOVORURE_OK;
}

template <typename Getter, typename Char>
int GetSavePath(CAudioCaptureAndEncoder* handle, Getter getter, Char* out) {
  if (!out) return ZOVORURE_ERROR;
  return Guarded(handle, [&](CAudioCaptureAndEncoder& encoder) {
    *std::ranges::copy((encoder.*getter)(), out).out = 0;
    return ZOVORURE_OK;
  });
}

template <typename Start, typename Char>
int StartPlay(CAudioFilePlayer* handle, Start start, const Char* path) {
  if (!path) return ZOVORURE_NOT_DONE;
  const auto call = [&](CAudioFilePlayer& player) { return (player.*start)(path) ? ZOVORURE_OK : ZOVORURE_NOT_DONE; };
  return Guarded(handle, call, ZOVORURE_NOT_DONE);
}

template <typename Input>
int InputAudio(CAudioPlayer* handle, Input input, const void* data, uint32_t bytes, uint64_t stamp) {
  if (!data) return ZOVORURE_ERROR;
  return Guarded(handle, [&](CAudioPlayer& player) {
    return (player.*input)(ToBytes(data, bytes), stamp) ? ZOVORURE_OK : ZOVORURE_ERROR;
  });
}

int OpenAudioPlayer(void** handle, int32_t delay_ms) {
  return OpenHandle<CAudioPlayer>(handle, [&](CAudioPlayer& player) {
    player.SetAudioDelay(delay_ms);
    return player.Open();
  });
}

}  // namespace

int ZOVORURE_OpenAudioCapture(ZOVORURE_AudioCapture** handle, void* user, AudioCaptureCallBack callback) {
  return ZOVORURE_OpenAudioCaptureEx(handle, kSpeechRate, user, callback);
}

int ZOVORURE_OpenAudioCaptureEx(ZOVORURE_AudioCapture** handle, uint32_t rate, void* user,
                                AudioCaptureCallBack callback) {
  return OpenHandle<CAudioCapture>(
      handle, [&](CAudioCapture& capture) { return capture.Open(callback, user, rate, kSpeechCaptureBytes); });
}

int ZOVORURE_OpenAudioCaptureAac(ZOVORURE_AudioCapture** handle, uint32_t codec, void* user,
                                 AudioCaptureCallBack callback) {
  if (!IsAacCodec(codec)) return ZOVORURE_ERROR;
  return OpenHandle<CAudioCapture>(handle, [&](CAudioCapture& capture) {
    return capture.Open(callback, user, GetAacSampleRate(codec), kAacCaptureBytes);
  });
}

int ZOVORURE_OpenAudioCapturePCM(ZOVORURE_AudioCapture** handle, const WAVEFORMATEX* format, uint32_t buffer_bytes,
                                 void* user, AudioCaptureCallBack callback) {
  if (!format) return ZOVORURE_ERROR;
  return OpenHandle<CAudioCapture>(
      handle, [&](CAudioCapture& capture) { return capture.OpenEx(callback, user, *format, buffer_bytes); });
}

int ZOVORURE_CloseAudioCapture(ZOVORURE_AudioCapture* handle) {
  return CloseHandleWithCallBack(Capture(handle));
}

int ZOVORURE_ACEOpen(ZOVORURE_ACE** handle, uint32_t codec, void* user, ACEDataCallBack callback) {
  return OpenHandle<CAudioCaptureAndEncoder>(
      handle, [&](CAudioCaptureAndEncoder& encoder) { return encoder.Open(callback, user, codec); });
}

int ZOVORURE_ACEClose(ZOVORURE_ACE* handle) {
  return CloseHandleWithCallBack(Encoder(handle));
}

int ZOVORURE_ACEStartSaveToFile(ZOVORURE_ACE* handle) {
  return Guarded(Encoder(handle), [](CAudioCaptureAndEncoder& encoder) {
    return encoder.StartSaveToFile() ? ZOVORURE_OK : ZOVORURE_NOT_DONE;
  });
}

int ZOVORURE_ACEStopSaveToFile(ZOVORURE_ACE* handle) {
  constexpr int kStopped = 1;
  return Guarded(Encoder(handle),
                 [](CAudioCaptureAndEncoder& encoder) { return encoder.StopSaveToFile() ? kStopped : ZOVORURE_ERROR; });
}

int ZOVORURE_ACEGetSavePath(ZOVORURE_ACE* handle, char* path) {
  return GetSavePath(Encoder(handle), &CAudioCaptureAndEncoder::GetSavePath, path);
}

int ZOVORURE_ACEGetSavePathW(ZOVORURE_ACE* handle, wchar_t* path) {
  return GetSavePath(Encoder(handle), &CAudioCaptureAndEncoder::GetSavePathW, path);
}

int ZOVORURE_ACEGetTime(ZOVORURE_ACE* handle, uint32_t* ms) {
  return GetTime(Encoder(handle), ZOVORURE_ERROR, &CAudioCaptureAndEncoder::GetTime, ms);
}

int ZOVORURE_OpenAudioPlayer(ZOVORURE_AudioPlayer** handle) {
  return OpenAudioPlayer(handle, 0);
}

int ZOVORURE_OpenAudioPlayerEx(int64_t* handle, int32_t delay_ms) {
  if (!handle) return ZOVORURE_ERROR;
  void* player = nullptr;
  const int result = OpenAudioPlayer(&player, delay_ms);
  if (result == ZOVORURE_OK) *handle = reinterpret_cast<intptr_t>(player);
  return result;
}

int ZOVORURE_SetPureAudioMode(ZOVORURE_AudioPlayer* handle) {
  return Forward(Player(handle), ZOVORURE_ERROR, &CAudioPlayer::SetPureAudioMode);
}

int ZOVORURE_SetNoDataEmptyCount(ZOVORURE_AudioPlayer* handle, uint32_t count) {
  return Forward(Player(handle), ZOVORURE_ERROR, &CAudioPlayer::SetNoDataEmptyCount, static_cast<int32_t>(count));
}

int ZOVORURE_SetAudioDelay(ZOVORURE_AudioPlayer* handle, uint32_t ms) {
  return Forward(Player(handle), ZOVORURE_ERROR, &CAudioPlayer::SetAudioDelay, static_cast<int32_t>(ms));
}

int ZOVORURE_CheckAudioData(ZOVORURE_AudioPlayer* handle, uint32_t bytes) {
  return Guarded(Player(handle), [&](CAudioPlayer& player) {
    return player.CheckAudioData(bytes) ? ZOVORURE_OK : ZOVORURE_BUFFER_FULL;
  });
}

int ZOVORURE_InputAudioHead(ZOVORURE_AudioPlayer* handle, const AudioHead* head, uint32_t bytes) {
  const auto parsed = ParseAudioHead(ToBytes(head, bytes));
  return parsed ? Forward(Player(handle), ZOVORURE_ERROR, &CAudioPlayer::InputAudioHead, *parsed) : ZOVORURE_ERROR;
}

int ZOVORURE_InputAudioData(ZOVORURE_AudioPlayer* handle, const void* packet, uint32_t bytes, uint64_t stamp) {
  return InputAudio(Player(handle), &CAudioPlayer::InputAudioData, packet, bytes, stamp);
}

int ZOVORURE_InputAudioFrame(ZOVORURE_AudioPlayer* handle, const void* data, uint32_t bytes, uint64_t stamp) {
  return InputAudio(Player(handle), &CAudioPlayer::InputAudioFrame, data, bytes, stamp);
}

int ZOVORURE_PlayAudioSound(ZOVORURE_AudioPlayer* handle, uint32_t on) {
  return Forward(Player(handle), ZOVORURE_ERROR, &CAudioPlayer::PlayAudioSound, on != 0);
}

int ZOVORURE_SetAudioAcc1Chn(ZOVORURE_AudioPlayer* handle, uint32_t value) {
  return Forward(Player(handle), ZOVORURE_ERROR, &CAudioPlayer::SetAudioAcc1Chn, value);
}

int ZOVORURE_SetAudioVolume(ZOVORURE_AudioPlayer* handle, uint16_t volume) {
  return Forward(Player(handle), ZOVORURE_ERROR, &CAudioPlayer::SetVolume, volume);
}

int ZOVORURE_SetAudioPlayerGain(ZOVORURE_AudioPlayer* handle, double gain) {
  return Forward(Player(handle), ZOVORURE_ERROR, &CAudioPlayer::SetGain, gain);
}

int ZOVORURE_ResetAudioPlayer(ZOVORURE_AudioPlayer* handle) {
  return Forward(Player(handle), ZOVORURE_ERROR, &CAudioPlayer::Reset);
}

int ZOVORURE_CloseAudioPlayer(ZOVORURE_AudioPlayer* handle) {
  return CloseHandle(Player(handle));
}

int ZOVORURE_AFPOpen(ZOVORURE_AFP** handle) {
  return OpenHandle<CAudioFilePlayer>(
      handle, [](CAudioFilePlayer&) { return true; }, ZOVORURE_NOT_DONE);
}

int ZOVORURE_AFPSetFUNMsgCB(ZOVORURE_AFP* handle, void* user, AFPMsgCallBack callback) {
  return Forward(FilePlayer(handle), ZOVORURE_NOT_DONE, &CAudioFilePlayer::SetFUNMsgCB, user, callback);
}

int ZOVORURE_AFPStartPlay(ZOVORURE_AFP* handle, const char* path) {
  return StartPlay(FilePlayer(handle), &CAudioFilePlayer::StartPlay, path);
}

int ZOVORURE_AFPStartPlayW(ZOVORURE_AFP* handle, const wchar_t* path) {
  return StartPlay(FilePlayer(handle), &CAudioFilePlayer::StartPlayW, path);
}

int ZOVORURE_AFPGetTotalTime(ZOVORURE_AFP* handle, uint32_t* ms) {
  return GetTime(FilePlayer(handle), ZOVORURE_NOT_DONE, &CAudioFilePlayer::GetTotalTime, ms);
}

int ZOVORURE_AFPGetPlayTime(ZOVORURE_AFP* handle, uint32_t* ms) {
  return GetTime(FilePlayer(handle), ZOVORURE_NOT_DONE, &CAudioFilePlayer::GetPlayTime, ms);
}

int ZOVORURE_AFPPause(ZOVORURE_AFP* handle, uint32_t pause) {
  return Forward(FilePlayer(handle), ZOVORURE_NOT_DONE, &CAudioFilePlayer::Pause, pause != 0);
}

int ZOVORURE_AFPStopPlay(ZOVORURE_AFP* handle) {
  return Forward(FilePlayer(handle), ZOVORURE_NOT_DONE, &CAudioFilePlayer::StopPlay);
}

int ZOVORURE_AFPClose(ZOVORURE_AFP* handle) {
  return CloseHandleWithCallBack(FilePlayer(handle), ZOVORURE_NOT_DONE);
}

int ZOVORURE_OpenEchoCancellation(uint64_t*, ZOVORURE_AudioPlayer*, ZOVORURE_AudioCapture*) {
  Log(kLogNotice, "%s %d(%d)", "ZOVORURE_OpenEchoCancellation", g_nAecParam1.load(), g_nAecParam2.load());
  return ZOVORURE_NOT_DONE;
}

int ZOVORURE_CloseEchoCancellation(uint64_t canceller) {
  return canceller != 0 ? ZOVORURE_OK : ZOVORURE_NOT_DONE;
}
