#pragma once

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "support/process.h"

// Runs a program under a tracer that watches its writes to one file and strikes chosen ones: the program dies before
// the write, or after a part of it (as a power cut leaves a torn tail), or the write is held up, or it fails. Nothing
// in the program knows: the tracer stops each of its threads at those calls from outside, through ptrace, and every
// thread the program starts is followed. Only x86-64 is served.
//
// The program's writes to the file are counted from 0, in the order in which its threads made them, across all the
// descriptors that lead to the file (a descriptor is matched by what /proc says it leads to, when it is used). The
// calls counted are write, pwrite64, writev, pwritev and pwritev2, and, as asked, ftruncate and fsync or fdatasync.
//
// Under AddressSanitizer the program runs without its leak check, which can't trace a program that is traced. While it
// runs, the calling process should have no other child that ends: the tracer waits for any, and would take its end.
namespace davoravevor::test {

struct WriteFault {
  enum class Kind {
    kKill,       // SIGKILL before the call: nothing of it lands
    kTear,       // the first `bytes` bytes of the call land (all of it if it holds fewer), then SIGKILL
    kTearShort,  // all but the last `bytes` bytes of the call land (none if it holds no more), then SIGKILL
    kStall,      // the calling thread waits `stall` before the call runs; the other threads go on meanwhile
    kFail,       // the call fails with `error`, and nothing of it lands
  };

  static WriteFault Kill(size_t write) { return {Kind::kKill, write, 0, {}, 0}; }
  static WriteFault Tear(size_t write, size_t bytes) { return {Kind::kTear, write, bytes, {}, 0}; }
  static WriteFault TearShort(size_t write, size_t bytes) { return {Kind::kTearShort, write, bytes, {}, 0}; }
  static WriteFault Stall(size_t write, std::chrono::milliseconds stall) { return {Kind::kStall, write, 0, stall, 0}; }
  static WriteFault Fail(size_t write, int error = ENOSPC) { return {Kind::kFail, write, 0, {}, error}; }

  Kind kind = Kind::kKill;
  size_t write = 0;  // the number of the write that it strikes
  size_t bytes = 0;
  std::chrono::milliseconds stall{0};
  int error = 0;
};

struct WatchedCalls {
  bool truncate = true;  // ftruncate counts as a write
  bool sync = false;     // so do fsync and fdatasync
};

struct TracedRun {
  int status = 0;          // the exit code, or 128 and the number of the signal that ended the program
  size_t writes = 0;       // the counted writes that the program began, struck ones included
  size_t struck = 0;       // the faults that came
  bool timed_out = false;  // the program outlived `limit` and was killed
};

struct TraceOptions {
  std::string out_path = "/dev/null";  // where the program's output and errors go
  std::string err_path = "/dev/null";
  WatchedCalls calls;
  std::chrono::milliseconds limit = std::chrono::minutes(5);
};

// Runs `command` to its end under the tracer, striking writes to `path` as `faults` say (any number, each at its own
// write; a write struck twice takes the first that names it). Throws when the program can't be started or traced.
TracedRun RunWithWriteFaults(const Command& command, const std::string& path, const std::vector<WriteFault>& faults,
                             const TraceOptions& options = {});

}  // namespace davoravevor::test
