/*
 * Opens the X connection on a detached thread and passes it back through a future, which CatchUp
 * collects. From then on a fence, a request whose reply marks how far the server has got, paces
 * the caller. The waits made here share stalled_: one that times out sets it, and Deadline then
 * grants no more time until CatchUp succeeds.
 */
#include "platform/x_connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace davoravevor {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kPatience(2);

constinit std::mutex g_connect_mutex;  // the authority file's name is built in a static buffer

}  // namespace

PipeSignalGuard::PipeSignalGuard() {
  sigemptyset(&pipe_);
  sigaddset(&pipe_, SIGPIPE);
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &pipe_, &before);
  was_blocked_ = sigismember(&before, SIGPIPE);
}

PipeSignalGuard::~PipeSignalGuard() {
  // A caller that had SIGPIPE blocked keeps its mask, and whatever is pending stays pending.
  if (was_blocked_) return;
  const timespec at_once = {};
  while (sigtimedwait(&pipe_, nullptr, &at_once) < 0 && errno == EINTR) continue;
  pthread_sigmask(SIG_UNBLOCK, &pipe_, nullptr);
}

void XConnection::Disconnect::operator()(xcb_connection_t* connection) const {
  xcb_disconnect(connection);
}

XConnection::XConnection() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return;
  // The handshake can't be given a time limit, so it runs on a thread that nobody has to wait for.
  std::packaged_task<Connection(const std::string&)> task(Connect);
  connecting_ = task.get_future();
  std::thread(std::move(task), std::string(display)).detach();
}

XConnection::Connection XConnection::Connect(const std::string& display) {
  const PipeSignalGuard pipe_guard;
  const std::lock_guard guard(g_connect_mutex);
  Connection connection(xcb_connect(display.c_str(), nullptr));
  // This waits for a reply, so it is done here, where no caller is held up.
  xcb_get_extension_data(connection.get(), &xcb_shm_id);  // XCB keeps the answer
  return connection;
}

bool XConnection::IsLocal() const {
  sockaddr_storage address = {};
  socklen_t length = sizeof address;
  // If this fails, the family stays zero and the answer is false.
  getsockname(xcb_get_file_descriptor(get()), reinterpret_cast<sockaddr*>(&address), &length);
  return address.ss_family == AF_UNIX;
}

bool XConnection::IsLost() const {
  return !connecting_.valid() && (!connection_ || xcb_connection_has_error(get()));
}

bool XConnection::CatchUp() {
  // Taken once, so that connecting and the fence share the two seconds.
  const Clock::time_point deadline = Deadline();
  if (connecting_.valid()) {
    stalled_ = connecting_.wait_until(deadline) != std::future_status::ready;
    if (stalled_) return false;
    // Taking the result makes the future invalid, and IsLost then judges by connection_.
    connection_ = connecting_.get();
  }
  if (IsLost()) return false;

  if (fence_) {
    void* reply = nullptr;
    // Asked before waiting, since XCB may have read the reply already and the socket would stay
    // silent. After a timeout fence_ remains, and the next call resumes with it.
    while (!xcb_poll_for_reply(get(), *fence_, &reply, nullptr)) {
      if (!WaitFor(POLLIN, deadline)) return false;
    }
    std::free(reply);
    fence_.reset();
  } else if (stalled_ && !WaitForRoom()) {
    return false;
  }
  stalled_ = false;
  return !IsLost();
}

void XConnection::SendFence() {
  fence_ = xcb_get_input_focus(get()).sequence;
  xcb_flush(get());
}

bool XConnection::WaitForRoom() {
  return !IsLost() && WaitFor(POLLOUT, Deadline());
}

Clock::time_point XConnection::Deadline() const {
  return stalled_ ? Clock::now() : Clock::now() + kPatience;
}

bool XConnection::WaitFor(short events, Clock::time_point deadline) {
  pollfd socket = {xcb_get_file_descriptor(get()), events, 0};
  int ready = 0;
  do {
    // Worked out anew after each interruption, so signals don't prolong the wait. Rounded up, 0.4
    // ms left becomes 1, not a poll that returns at once.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    ready = poll(&socket, 1, std::max(0, static_cast<int>(left.count())));
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) stalled_ = true;
  return ready > 0;
}

}  // namespace davoravevor
