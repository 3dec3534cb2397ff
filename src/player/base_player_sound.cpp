// The audio decoder and the loudspeaker.

#include "foundation/config.h"
#include "player/base_player.h"
#include "player/base_player_thunk.h"

namespace davoravevor {

// Without a wait for the decoded-audio callback: the host may change the codec under a lock that the callback takes.
// The decoder before goes once the loudspeaker's thread is done with it, and the loudspeaker follows a change of format
// by itself.
void CBasePlayer::CreateADecoder(uint32_t codec) {
  if (codec == ZOVORURE_AUDIO_DEFAULT)
    codec = ReadConfigInt("CONFIG", "DefaultAudioCoder", ZOVORURE_AUDIO_VOICE_G726_40);

  std::shared_ptr<CADEC> decoder = CADEC::S_InitAudioDecoder(codec);
  decoder->InitDecoder(0);
  decoder->SetPcmCallBack(Thunk<&CBasePlayer::on_audio_, AudioDecDataCallBack>::Call, this);
  CAutoLock guard(&audio_decoder_lock_);
  if (codec != audio_codec_) audio_queue_.Reset();  // the new decoder would make noise of it
  audio_decoder_ = std::move(decoder);
  audio_codec_ = codec;
  wave_out_.SetFrameBuffer(&audio_queue_);
  wave_out_.SetDecoder(audio_decoder_);
  UpdateSound();
}

void CBasePlayer::DestroyADecoder() {
  CAutoLock guard(&audio_decoder_lock_);
  wave_out_.Close();
  wave_out_.SetDecoder(nullptr);
  audio_decoder_.reset();
  audio_codec_ = 0;
}

// Brings the device into the state that is wanted. Closing it waits for the decoded-audio callback, so inside a
// callback, and on a host's thread while the play thread runs, a change that closes it is left to the play thread,
// which holds no lock then that a control call waits for: a host may call under a lock that the callback takes.
void CBasePlayer::UpdateSound() {
  const bool closes = wave_out_.IsOpen() && (sound_reopen_ || !sound_wanted_ || !sound_on_);
  if (InCallback() || (closes && threads_running_ && !play_thread_.IsCurrentThread())) {
    sound_update_deferred_ = true;
    play_thread_.Wake();
    return;
  }
  const auto is_wanted = [this] {
    CAutoLock guard(&audio_decoder_lock_);
    return sound_wanted_ && sound_on_ && audio_decoder_;
  };
  // Without the decoder lock, which a sound control on a host's thread takes: the host may hold the lock that the
  // callback waits for meanwhile.
  if (sound_reopen_.exchange(false) || !is_wanted()) wave_out_.Close();
  CAutoLock guard(&audio_decoder_lock_);
  if (is_wanted() && wave_out_.Open()) wave_out_.SetMute(clock_.IsPaused());  // asked again after a close
}

void CBasePlayer::ReopenSound() {
  sound_reopen_ = true;
  UpdateSound();
}

void CBasePlayer::KeepAudioInStep(uint64_t stamp) {
  const bool paused = clock_.IsPaused();
  wave_out_.SetSyncStamp(stamp);
  wave_out_.SetMute(paused);
  if (wave_out_.IsOpen() && !paused) return;
  // Nobody takes from the queue. Left alone it would fill up with old sound, and refuse the sound of the moment.
  while (audio_queue_.PeekHeadStamp().value_or(stamp) < stamp) audio_queue_.ReadFrame();
}

int CBasePlayer::PlaySound() {
  if (sound_on_.exchange(true)) return ZOVORURE_NOT_DONE;
  audio_queue_.ClearFrame(play_position_);
  wave_out_.SetSyncStamp(play_position_);
  sound_wanted_ = true;
  UpdateSound();
  return ZOVORURE_OK;
}

int CBasePlayer::StopSound() {
  if (!sound_on_.exchange(false)) return ZOVORURE_NOT_DONE;
  UpdateSound();
  return ZOVORURE_OK;
}

int CBasePlayer::SetVolume(uint16_t volume) {
  wave_out_.SetVolume(volume);
  return ZOVORURE_OK;
}

int CBasePlayer::SetGain(double gain) {
  wave_out_.SetGain(gain);
  return ZOVORURE_OK;
}

uint64_t CBasePlayer::GetLastStamp() const {
  return wave_out_.GetLastAudioStamp();
}

}  // namespace davoravevor
