#pragma once

#include <csignal>
#include <future>
#include <memory>
#include <optional>

struct xcb_connection_t;

namespace davoravevor {

// Keeps a write to a closed socket from ending the process: while this lives, SIGPIPE is held back on the calling
// thread, and one that was raised meanwhile is dropped.
class PipeSignalGuard {
 public:
  PipeSignalGuard();
  PipeSignalGuard(const PipeSignalGuard&) = delete;
  PipeSignalGuard& operator=(const PipeSignalGuard&) = delete;
  ~PipeSignalGuard();

 private:
  sigset_t pipe_;
  bool was_blocked_;
};

// A connection to the X server that DISPLAY names. XCB's own waits have no end, so they are made here: a server that
// stops answering holds one call up for two seconds, and later ones fail at once until it is back.
//
// Send requests only after CatchUp has succeeded and under a PipeSignalGuard, and follow them with SendFence.
class XConnection {
 public:
  XConnection();

  // Null until CatchUp has succeeded once.
  xcb_connection_t* get() const { return connection_.get(); }

  // Whether the server is on this machine, so that it can be handed a file descriptor.
  bool IsLocal() const;
  // Whether the connection could not be made or has ended.
  bool IsLost() const;

  // Waits until the connection stands and the server has done all up to the last fence. Replies to earlier requests
  // can then be taken without waiting.
  bool CatchUp();
  void SendFence();
  // Waits until some kilobytes can be sent without blocking.
  bool WaitForRoom();

 private:
  struct Disconnect {
    void operator()(xcb_connection_t* connection) const;
  };
  using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

  static Connection Connect(const std::string& display);
  std::chrono::steady_clock::time_point Deadline() const;
  bool WaitFor(short events, std::chrono::steady_clock::time_point deadline);

  std::future<Connection> connecting_;
  Connection connection_;
  std::optional<unsigned> fence_;  // the sequence number of a request whose reply is still to come
  bool stalled_ = false;
};

}  // namespace davoravevor
