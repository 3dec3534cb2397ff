#include "platform/sound_device.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/system.h"

namespace davoravevor {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kOpenLimit = 10s;
constexpr auto kCloseLimit = 250ms;  // a card that takes one stream at a time has to be free for the next Open
constexpr size_t kMaxBufferBytes = 16 << 20;

// A device without a clock, such as ALSA's "null", takes and gives samples as fast as it is asked. The thread is held
// to a pace that a real clock never reaches. It counts from the start, so a backlog may be caught up at once.
constexpr double kFastestPace = 1.02;
constexpr auto kHeadStart = 1s;

}  // namespace

// One thread and its stream, from an Open to the end of that thread.
struct SoundDevice::Session {
  Session(const SoundFormat& stream_format, size_t buffer_bytes) : format(stream_format), buffer(buffer_bytes) {}

  const SoundFormat format;
  std::vector<uint8_t> buffer;
  PcmStream stream;

  // Under the shared mutex.
  bool opened = false;
  bool finished = false;
};

struct SoundDevice::Shared {
  Shared(SoundDirection way, Handler on_buffer, Reporter on_failure)
      : direction(way), handler(std::move(on_buffer)), reporter(on_failure) {}

  void Run(Session& session) noexcept;
  void Circulate(Session& session);
  bool CallHandler(Session& session, Clock::time_point not_before);
  bool IsInHandler() const { return handling && handling_thread == std::this_thread::get_id(); }

  const SoundDirection direction;
  const Handler handler;
  const Reporter reporter;

  std::mutex mutex;
  std::condition_variable changed;
  std::shared_ptr<Session> current;   // null when closed; the thread of any other session is to end
  const Session* handling = nullptr;  // whose thread is in the handler
  std::thread::id handling_thread;
  int closers = 0;  // calls of Close that wait for the handler
};

void SoundDevice::Shared::Run(Session& session) noexcept {
  SetCurrentThreadName(direction == SoundDirection::kPlayback ? "zov-wave-out" : "zov-wave-in");
  try {
    if (session.stream.Open(direction, session.format, session.buffer.size())) Circulate(session);
    if (const char* reason = session.stream.failure()) reporter(reason);
  } catch (...) {
    reporter("an exception ended the thread");
  }

  std::unique_lock lock(mutex);
  if (handling == &session) handling = nullptr;
  if (current.get() == &session) current = nullptr;
  changed.notify_all();
  lock.unlock();

  session.stream.Close();

  lock.lock();
  session.finished = true;
  changed.notify_all();
}

void SoundDevice::Shared::Circulate(Session& session) {
  {
    const std::lock_guard lock(mutex);
    session.opened = true;
    changed.notify_all();
  }
  const size_t frames = session.buffer.size() / session.format.FrameBytes();
  const auto shortest_turn =
      std::chrono::duration_cast<Clock::duration>(1s * frames / kFastestPace / session.format.rate);

  // Playback starts on two silent buffers.
  if (direction == SoundDirection::kPlayback && !session.stream.Transfer(session.buffer)) return;
  Clock::time_point not_before = Clock::now() - kHeadStart;
  while (session.stream.Transfer(session.buffer)) {
    if (!CallHandler(session, not_before)) return;
    not_before += shortest_turn;
  }
}

bool SoundDevice::Shared::CallHandler(Session& session, Clock::time_point not_before) {
  const auto closed = [&] { return current.get() != &session; };
  std::unique_lock lock(mutex);
  if (Clock::now() < not_before) changed.wait_until(lock, not_before, closed);
  changed.wait(lock, [&] { return closed() || !handling; });  // an earlier session's handler may have opened this one
  if (closed()) return false;
  handling = &session;
  handling_thread = std::this_thread::get_id();
  lock.unlock();

  handler(session.buffer);

  lock.lock();
  handling = nullptr;
  changed.notify_all();
  return !closed();
}

SoundDevice::SoundDevice(SoundDirection direction, Handler handler, Reporter reporter)
    : shared_(std::make_shared<Shared>(direction, std::move(handler), reporter)) {}

bool SoundDevice::Open(const SoundFormat& format, size_t buffer_bytes) {
  if (!format.IsValid() || buffer_bytes == 0 || buffer_bytes > kMaxBufferBytes) return false;
  if (buffer_bytes % format.FrameBytes() != 0) return false;
  const auto session = std::make_shared<Session>(format, buffer_bytes);

  std::unique_lock lock(shared_->mutex);
  if (shared_->current || shared_->closers > 0) return false;
  try {
    std::thread([shared = shared_, session] { shared->Run(*session); }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  shared_->current = session;

  const auto answered = [&] { return session->opened || shared_->current != session; };
  if (shared_->changed.wait_for(lock, kOpenLimit, answered)) return shared_->current == session;
  shared_->current = nullptr;
  session->stream.Interrupt();
  lock.unlock();
  shared_->reporter("the sound system doesn't answer");
  return false;
}

void SoundDevice::Close() {
  std::unique_lock lock(shared_->mutex);
  const std::shared_ptr<Session> session = std::move(shared_->current);
  if (session) session->stream.Interrupt();
  shared_->changed.notify_all();
  if (shared_->IsInHandler()) return;

  ++shared_->closers;
  shared_->changed.wait(lock, [&] { return !shared_->handling; });
  --shared_->closers;
  if (session) shared_->changed.wait_for(lock, kCloseLimit, [&] { return session->finished; });
}

std::optional<SoundFormat> SoundDevice::GetFormat() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->current ? std::optional(shared_->current->format) : std::nullopt;
}

bool SoundDevice::IsInHandler() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->IsInHandler();
}

bool SoundDevice::IsInterrupted() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->handling && shared_->handling != shared_->current.get();
}

}  // namespace davoravevor
