/*
 * Forks a program under ptrace, with a seccomp filter that turns chosen system calls into stops,
 * and acts on those that reach one file. RunWithWriteFaults builds what the child needs, starts it
 * and hands it, stopped, to a Tracer. Follow waits for stops and gives them to OnStop, which
 * passes the filter's own to OnWatchedCall; there the call is counted and then let run, held,
 * changed or voided through the thread's registers. The kernel takes ptrace requests only from the
 * thread that became the tracer, so the Follow loop makes them all, and the watchdog thread does
 * no more than send SIGKILL.
 */
#include "support/write_faults.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#if !defined(__x86_64__)
#error "the write tracer reads and sets x86-64 registers"
#endif

namespace davoravevor::test {
namespace {

using Clock = std::chrono::steady_clock;

// The calls that carry bytes and so can be torn. For ftruncate and the sync calls a tear becomes a
// plain kill.
bool IsDataCall(long call) {
  return call == SYS_write || call == SYS_pwrite64 || call == SYS_writev || call == SYS_pwritev || call == SYS_pwritev2;
}

// Here rsi points to an array of iovec and rdx counts its pieces; for the other data calls rdx is
// the length in bytes.
bool IsVectorCall(long call) {
  return call == SYS_writev || call == SYS_pwritev || call == SYS_pwritev2;
}

std::vector<long> WatchedCallNumbers(const WatchedCalls& calls) {
  std::vector<long> numbers = {SYS_write, SYS_pwrite64, SYS_writev, SYS_pwritev, SYS_pwritev2};
  if (calls.truncate) numbers.push_back(SYS_ftruncate);
  if (calls.sync) numbers.insert(numbers.end(), {SYS_fsync, SYS_fdatasync});
  return numbers;
}

// Stops the program at each watched call, for the tracer, and lets every other call run without a stop.
std::vector<sock_filter> WatchFilter(const WatchedCalls& calls) {
  // Call numbers mean something only within one architecture, so that is checked first: a match
  // skips one instruction, the ALLOW, and goes on to load the number.
  std::vector<sock_filter> filter = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
  for (const long number : WatchedCallNumbers(calls)) {
    // A match falls through to the TRACE below, anything else skips it to the next comparison.
    // With the default calls that makes 4 + 6 * 2 + 1 = 17 instructions.
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(number), 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  return filter;
}

// The environment of the program: LeakSanitizer stops the world through ptrace, which a traced program can't.
std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> environment;
  std::string asan = "ASAN_OPTIONS=detect_leaks=0";
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view line(*entry);
    if (line.starts_with("ASAN_OPTIONS=")) {
      // The sanitizer lets a later setting override an earlier one, so "abort_on_error=1" becomes
      // "abort_on_error=1:detect_leaks=0" and the caller's other settings stay.
      asan = std::string(line) + ":detect_leaks=0";
    } else {
      environment.emplace_back(line);
    }
  }
  environment.push_back(asan);
  return environment;
}

// Asked anew at each stop, since a descriptor's number can be closed and reused between calls.
// When the link can't be read, the result is empty and the call runs uncounted.
std::string DescriptorTarget(pid_t thread, uint64_t descriptor) {
  const std::string link = "/proc/" + std::to_string(thread) + "/fd/" + std::to_string(descriptor);
  std::error_code error;
  const auto target = std::filesystem::read_symlink(link, error);
  return error ? std::string() : target.string();
}

struct Thread {
  bool first_stop_seen = false;
  bool tearing = false;  // killed at the end of the call it is in
};

class Tracer {
 public:
  Tracer(pid_t pid, std::string target, const std::vector<WriteFault>& faults)
      : pid_(pid), target_(std::move(target)), faults_(faults) {
    // RunWithWriteFaults has already taken the first thread's opening SIGSTOP. Without this mark a
    // later SIGSTOP meant for the program would be swallowed.
    threads_[pid].first_stop_seen = true;
  }

  // Follows the program until it ends.
  TracedRun Follow(std::chrono::milliseconds limit);

 private:
  void OnStop(pid_t thread, int status);
  void OnWatchedCall(pid_t thread);
  const WriteFault* FaultAt(size_t write) const;
  void Tear(pid_t thread, user_regs_struct& regs, size_t bytes);
  static std::vector<iovec> PiecesOf(pid_t thread, const user_regs_struct& regs);
  void KillProgram() { kill(pid_, SIGKILL); }
  static void Resume(pid_t thread, int signal = 0, __ptrace_request how = PTRACE_CONT) {
    ptrace(how, thread, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(signal)));
  }

  const pid_t pid_;
  const std::string target_;
  // The caller's list, not a copy: it has to outlive the tracer.
  const std::vector<WriteFault>& faults_;
  std::map<pid_t, Thread> threads_;
  // Threads left in their stop before the call, each with the time at which Follow resumes it.
  std::vector<std::pair<pid_t, Clock::time_point>> stalled_;
  TracedRun run_;
};

TracedRun Tracer::Follow(std::chrono::milliseconds limit) {
  std::mutex mutex;
  std::condition_variable ended_cv;
  bool ended = false;
  // waitpid has no time limit, so another thread keeps the time. Its kill makes the program end,
  // which wakes the loop in the ordinary way.
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (!ended_cv.wait_for(lock, limit, [&] { return ended; })) {
      run_.timed_out = true;
      KillProgram();
    }
  });

  for (;;) {
    const auto now = Clock::now();
    // Resuming is a side effect of the test: a thread whose time has come runs its call unchanged
    // and leaves the list.
    std::erase_if(stalled_, [&](const auto& stall) {
      if (stall.second > now) return false;
      Resume(stall.first);
      return true;
    });
    int status = 0;
    // With a thread stalled the wait must not block, or the stall would last until some other
    // thread stopped. __WALL includes children made by clone, which a plain wait passes over.
    const pid_t thread = waitpid(-1, &status, __WALL | (stalled_.empty() ? 0 : WNOHANG));
    if (thread == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    if (thread < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (WIFSTOPPED(status)) {
      OnStop(thread, status);
      continue;
    }
    threads_.erase(thread);
    if (thread == pid_) {
      std::lock_guard lock(mutex);
      ended = true;
      // A program ended by SIGKILL, signal 9, gives 137.
      run_.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
  }
  {
    // Needed for the way out through a failed waitpid too: otherwise the join would last until the
    // limit and count as a timeout.
    std::lock_guard lock(mutex);
    ended = true;
  }
  ended_cv.notify_all();
  watchdog.join();
  return run_;
}

void Tracer::OnStop(pid_t thread, int status) {
  const int signal = WSTOPSIG(status);
  // The event lies above the signal: a seccomp stop has the status 0x7057f, which gives signal 5,
  // SIGTRAP, and event 7.
  const int event = status >> 16;
  // This adds the thread if it is new, as its first stop can arrive before its parent's clone
  // event.
  Thread& state = threads_[thread];
  if (!state.first_stop_seen) {
    // A new thread starts with a stop of its own, which is the tracer's and not the program's.
    state.first_stop_seen = true;
    if (signal == SIGSTOP) return Resume(thread);
  }
  if (signal == SIGTRAP && event == PTRACE_EVENT_SECCOMP) return OnWatchedCall(thread);
  if (signal == (SIGTRAP | 0x80)) {
    // Only a torn call is followed to its end.
    __ptrace_syscall_info info{};
    // Entry to a call and return from it stop with the same signal, so the kernel is asked which
    // one this is.
    ptrace(PTRACE_GET_SYSCALL_INFO, thread, reinterpret_cast<void*>(sizeof info), &info);
    if (state.tearing && info.op == PTRACE_SYSCALL_INFO_EXIT) {
      // The shortened write is done by now. The kill goes out before the thread is resumed, so
      // that the program can't act on the result.
      KillProgram();
      return Resume(thread);
    }
    return Resume(thread, 0, state.tearing ? PTRACE_SYSCALL : PTRACE_CONT);
  }
  if (signal == SIGTRAP && event != 0) {
    if (event == PTRACE_EVENT_CLONE) {
      unsigned long child = 0;
      ptrace(PTRACE_GETEVENTMSG, thread, nullptr, &child);
      threads_.try_emplace(static_cast<pid_t>(child));
    }
    // These stops exist only for the tracer; passing their SIGTRAP on would kill the program.
    return Resume(thread);
  }
  siginfo_t info;
  // In a group stop this request fails, and there is no signal to hand over. Otherwise the signal
  // is the program's own and must be delivered.
  const bool group_stop = ptrace(PTRACE_GETSIGINFO, thread, nullptr, &info) < 0;
  Resume(thread, group_stop ? 0 : signal);
}

const WriteFault* Tracer::FaultAt(size_t write) const {
  const auto fault = std::ranges::find(faults_, write, &WriteFault::write);
  return fault == faults_.end() ? nullptr : &*fault;
}

void Tracer::OnWatchedCall(pid_t thread) {
  user_regs_struct regs{};
  if (ptrace(PTRACE_GETREGS, thread, nullptr, &regs) < 0) return Resume(thread);
  const auto call = static_cast<long>(regs.orig_rax);
  if (DescriptorTarget(thread, regs.rdi) != target_) return Resume(thread);

  // Counted whether or not a fault is due, so the third call to the file is number 2.
  const WriteFault* fault = FaultAt(run_.writes++);
  if (!fault) return Resume(thread);
  ++run_.struck;
  switch (fault->kind) {
    case WriteFault::Kind::kStall:
      stalled_.emplace_back(thread, Clock::now() + fault->stall);
      // No Resume here: the thread stays stopped, and Follow lets it go later.
      return;
    case WriteFault::Kind::kFail:
      regs.orig_rax = static_cast<unsigned long long>(-1);  // skipped, and it returns what rax holds
      // The kernel reports errors as negative numbers: ENOSPC, 28, goes in as -28, and the C
      // library turns it into -1 with errno set.
      regs.rax = static_cast<unsigned long long>(-fault->error);
      ptrace(PTRACE_SETREGS, thread, nullptr, &regs);
      return Resume(thread);
    case WriteFault::Kind::kTearShort:
    case WriteFault::Kind::kTear: {
      size_t bytes = fault->bytes;
      if (fault->kind == WriteFault::Kind::kTearShort && IsDataCall(call)) {
        size_t total = regs.rdx;
        if (IsVectorCall(call)) {
          total = 0;
          for (const iovec& piece : PiecesOf(thread, regs)) total += piece.iov_len;
        }
        // Of 100 bytes, a fault of 30 lets 70 land. Of 20 bytes it lets none, and the case ends as
        // a kill.
        bytes = total > fault->bytes ? total - fault->bytes : 0;
      }
      if (IsDataCall(call) && bytes > 0) return Tear(thread, regs, bytes);
      [[fallthrough]];
    }
    case WriteFault::Kind::kKill:
      // With its number voided the call does nothing, whenever the signal takes effect.
      regs.orig_rax = static_cast<unsigned long long>(-1);
      ptrace(PTRACE_SETREGS, thread, nullptr, &regs);
      KillProgram();
      return Resume(thread);
  }
}

// The call is made to write no more than `bytes`, and the program is killed once it returns.
void Tracer::Tear(pid_t thread, user_regs_struct& regs, size_t bytes) {
  if (!IsVectorCall(static_cast<long>(regs.orig_rax))) {
    regs.rdx = std::min<unsigned long long>(regs.rdx, bytes);
  } else {
    // The program's own list of pieces is cut where the bytes run out.
    std::vector<iovec> pieces = PiecesOf(thread, regs);
    const iovec local{pieces.data(), pieces.size() * sizeof(iovec)};
    const iovec remote{reinterpret_cast<void*>(regs.rsi), local.iov_len};
    if (!pieces.empty()) {
      size_t left = bytes;
      for (size_t i = 0; i < pieces.size(); ++i) {
        // For pieces of 10, 20 and 30 bytes and a limit of 25, the first leaves 15, the second is
        // cut to 15 and the count becomes 2. If the limit exceeds the sum, nothing changes.
        if (pieces[i].iov_len < left) {
          left -= pieces[i].iov_len;
          continue;
        }
        pieces[i].iov_len = left;
        regs.rdx = i + 1;
        break;
      }
      process_vm_writev(thread, &local, 1, &remote, 1, 0);
    }
  }
  ptrace(PTRACE_SETREGS, thread, nullptr, &regs);
  threads_[thread].tearing = true;
  // PTRACE_SYSCALL, unlike PTRACE_CONT, stops the thread again when the call returns, where OnStop
  // kills the program.
  Resume(thread, 0, PTRACE_SYSCALL);
}

// The pieces of a vector call, as the program gave them; none when they can't be read.
std::vector<iovec> Tracer::PiecesOf(pid_t thread, const user_regs_struct& regs) {
  // The count comes from the program, so it is capped at the most pieces that the kernel accepts.
  std::vector<iovec> pieces(std::min<unsigned long long>(regs.rdx, IOV_MAX));
  const iovec local{pieces.data(), pieces.size() * sizeof(iovec)};
  const iovec remote{reinterpret_cast<void*>(regs.rsi), local.iov_len};
  if (process_vm_readv(thread, &local, 1, &remote, 1, 0) != static_cast<ssize_t>(local.iov_len)) pieces.clear();
  return pieces;
}

}  // namespace

TracedRun RunWithWriteFaults(const Command& command, const std::string& path, const std::vector<WriteFault>& faults,
                             const TraceOptions& options) {
  // All memory is allocated before the fork: in the child of a process with threads, another
  // thread's heap lock could stay held forever. The pointers borrow from `command` and
  // `environment`.
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const std::vector<std::string> environment = ChildEnvironment();
  std::vector<char*> envp;
  for (const std::string& line : environment) envp.push_back(const_cast<char*>(line.c_str()));
  envp.push_back(nullptr);
  std::vector<sock_filter> filter = WatchFilter(options.calls);
  const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  // Brought to the form in which /proc shows it, without links or dots; the file needn't exist
  // yet.
  const std::string target = std::filesystem::weakly_canonical(std::filesystem::absolute(path)).string();

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("can't start " + command.front());
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The opened descriptors close at exec, while their copies at 0, 1 and 2 stay open.
    dup2(open("/dev/null", O_RDONLY | O_CLOEXEC), STDIN_FILENO);
    dup2(open(options.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600), STDOUT_FILENO);
    dup2(open(options.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600), STDERR_FILENO);
    // The filter comes once the tracer is there: a call that it stops without a tracer would fail.
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) < 0 || raise(SIGSTOP) != 0) _exit(126);
    // Without no_new_privs an unprivileged process may not install a filter.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) < 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) < 0) {
      _exit(126);
    }
    execvpe(argv[0], argv.data(), envp.data());
    // A command that can't be executed shows up as status 127, not as an exception.
    _exit(127);
  }

  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) continue;
  // Set while the child waits in its SIGSTOP, before its filter exists. TRACESYSGOOD adds the 0x80
  // that OnStop looks for, and EXITKILL ends the program if the tracer dies.
  const long settings =
      PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXEC | PTRACE_O_TRACESECCOMP | PTRACE_O_EXITKILL;
  if (!WIFSTOPPED(status) || ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(settings)) < 0) {
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) continue;
    throw std::runtime_error("can't trace " + command.front());
  }
  ptrace(PTRACE_CONT, pid, nullptr, nullptr);
  return Tracer(pid, target, faults).Follow(options.limit);
}

}  // namespace davoravevor::test
