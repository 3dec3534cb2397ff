#include "utility/processes.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <thread>

#include "platform/process_table.h"
#include "support/files.h"
#include "support/process.h"
#include "support/wait.h"

namespace davoravevor::test {
namespace {

namespace fs = std::filesystem;

using testing::FieldsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

constexpr int kKilled = 128 + SIGKILL;
constexpr uint32_t kNoSuchProcess = INT32_MAX;

// Runs `body` on a thread whose kill calls reach nobody and give `error`.
template <typename Body>
void WithKillAnswering(int error, Body body) {
  std::thread([&] {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_kill, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | error),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program = {std::size(filter), filter};
    ASSERT_EQ(prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0), 0);
    ASSERT_EQ(prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program), 0);
    body();
  }).join();
}

// Every program here has a name and a path that nothing else on the machine has.
class Processes : public testing::Test {
 protected:
  std::string Install(const std::string& prefix) {
    const std::string path = fs::canonical(dir_.path()) / (prefix + unique_ + ".bin");
    fs::copy_file(INSTANCE_PATH, path);
    return path;
  }

  std::unique_ptr<ChildProcess> Start(const Command& command) {
    const std::string out = dir_ / std::to_string(++started_);
    WriteFile(out, "");
    auto child = std::make_unique<ChildProcess>(command, out);
    EXPECT_TRUE(Eventually([&] { return ReadTextFile(out).ends_with('\n'); }));
    return child;
  }

  const TempDir dir_;
  const std::string unique_ = " of " + fs::path(dir_.path()).filename().string();
  int started_ = 0;
};

TEST_F(Processes, AreFoundByNameAndEndedById) {
  const std::string path = Install("one");
  const auto first = Start({path, "wait"});
  const auto second = Start({path, "wait"});
  const uint32_t pid = first->pid();
  fs::remove(path);  // as an upgrade does

  EXPECT_THAT(GetProcessIdsByName("ONE" + unique_ + ".bin"), UnorderedElementsAre(pid, second->pid()));
  EXPECT_THAT(GetProcessIdsByName("one" + unique_), IsEmpty());
  EXPECT_EQ(GetProcessPathById(pid), path);
  EXPECT_THAT(GetProcessUptime(pid).value(), FieldsAre(0, 0, 0, 0, 0, testing::Lt(10), testing::_, 0));

  ASSERT_TRUE(KillProcessById(pid));
  EXPECT_EQ(first->Wait(), kKilled);
  EXPECT_EQ(FindProcessIdByName("one" + unique_ + ".bin"), second->pid());
  EXPECT_FALSE(GetProcessPathById(kNoSuchProcess));
  EXPECT_FALSE(GetProcessUptime(kNoSuchProcess));
  EXPECT_FALSE(KillProcessById(kNoSuchProcess));
}

TEST_F(Processes, IdsThatMeanAGroupAreRefused) {
  WithKillAnswering(0, [] {
    ASSERT_TRUE(KillProcessById(kNoSuchProcess)) << "any call that gets through succeeds";
    for (const uint32_t pid : {0u, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu}) EXPECT_FALSE(KillProcessById(pid)) << pid;
  });
}

TEST_F(Processes, AreEndedByPathWithoutTouchingAnotherProgram) {
  const std::string path = Install("one");
  const std::string other_path = Install("One");
  const auto first = Start({path, "wait"});
  const auto second = Start({path, "wait"});
  const auto other = Start({other_path, "wait"});
  fs::create_symlink(path, dir_ / "link");

  WithKillAnswering(EPERM, [&] { EXPECT_FALSE(KillProcessesByPath(path)); });
  ASSERT_TRUE(KillProcessesByPath(dir_ / "link"));
  EXPECT_EQ(first->Wait(), kKilled);
  EXPECT_EQ(second->Wait(), kKilled);
  EXPECT_FALSE(KillProcessesByPath(path));

  ASSERT_TRUE(KillProcessesByPath(fs::path(path).replace_filename("ONE" + unique_ + ".BIN")));
  EXPECT_EQ(other->Wait(), kKilled);
}

TEST_F(Processes, NoticeAnotherInstance) {
  const std::string path = Install("one");
  EXPECT_EQ(RunCommand({path, "confirm"}).status, 0);
  const auto other = Start({Install("ONE"), "wait"});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunCommand({path, "confirm"}).status, 1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(Processes, MutexGoesAwayWithItsOwner) {
  const auto owner = Start({Install("one"), "wait", unique_});
  EXPECT_FALSE(CreateSingleInstanceMutex(unique_));
  owner->Stop(SIGKILL);

  auto mutex = CreateSingleInstanceMutex(unique_);
  EXPECT_TRUE(mutex);
  EXPECT_FALSE(CreateSingleInstanceMutex(unique_));
  const auto child = Start({Install("two"), "wait"});
  mutex.reset();
  EXPECT_TRUE(CreateSingleInstanceMutex(unique_)) << "a child doesn't hold on to it";
  EXPECT_FALSE(CreateSingleInstanceMutex(unique_ + std::string(NamedMutex::kMaxNameLength, 'x')));
}

TEST_F(Processes, RestartThemselves) {
  EXPECT_EQ(ChildProcess({Install("one"), "restart"}, dir_ / "out").Wait(), 0);
  EXPECT_TRUE(Eventually([&] { return ReadTextFile(dir_ / "out").ends_with('\n'); }));
  EXPECT_EQ(ReadTextFile(dir_ / "out"), "started one" + unique_ + " " PROJECT_VERSION "\n");
}

TEST_F(Processes, StartWithoutAShellOrOurFilesAndAreCollected) {
  const std::string script = dir_ / "script";
  WriteFile(script,
            "#!/bin/sh\n"
            R"({ printf '[%s]' "$@"; ls /proc/$$/fd | grep -x 77; } > "$0.out"; echo $$ > "$0.pid")");
  WriteFile(script + ".pid", "");
  fs::permissions(script, fs::perms::owner_all);
  ASSERT_EQ(dup2(STDERR_FILENO, 77), 77);

  ASSERT_TRUE(RunProcess(script, R"(name  "a b"c "" $HOME;* \"d\e "f\\" >g)"));
  ASSERT_TRUE(Eventually([&] { return ReadTextFile(script + ".pid").ends_with('\n'); }));
  EXPECT_EQ(ReadTextFile(script + ".out"), R"([a bc][][$HOME;*]["d\e][f\][>g])");
  const std::string entry = "/proc/" + std::to_string(std::stoi(ReadTextFile(script + ".pid")));
  EXPECT_TRUE(Eventually([&] { return !fs::exists(entry); }));
  close(77);

  ASSERT_TRUE(RunProcess("", "mkdir " + dir_ / "made"));
  EXPECT_TRUE(Eventually([&] { return fs::exists(dir_ / "made"); }));
  EXPECT_FALSE(RunProcess(dir_ / "missing", ""));
  EXPECT_FALSE(RunProcess("", " "));
}

TEST_F(Processes, DebugPrivilegeIsRaisedOnlyWhenHeld) {
  std::thread([] {
    constexpr uint32_t kPtrace = CAP_TO_MASK(CAP_SYS_PTRACE);
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct sets[2] = {};
    for (const uint32_t dropped : {0u, kPtrace}) {
      syscall(SYS_capget, &header, sets);
      sets[0].effective = 0;
      sets[0].permitted &= ~dropped;
      ASSERT_EQ(syscall(SYS_capset, &header, sets), 0);
      EXPECT_EQ(EnableDebugPrivilege(), (sets[0].permitted & kPtrace) != 0);
      syscall(SYS_capget, &header, sets);
      EXPECT_EQ(sets[0].effective, sets[0].permitted & (kPtrace | CAP_TO_MASK(CAP_KILL)));
    }
  }).join();
}

// A process table of the test's own making, with what the machine needn't have: services and long-running processes.
class ProcessTable : public testing::Test {
 protected:
  ProcessTable() { SetProcessTableRoot(dir_.path().c_str()); }
  ~ProcessTable() override { SetProcessTableRoot(nullptr); }

  void Add(uint32_t pid, const std::string& groups, int age_seconds = 0) {
    const std::string entry = dir_ / std::to_string(pid);
    const int64_t per_second = sysconf(_SC_CLK_TCK);
    const int64_t start = GetSystemUptime().count() * per_second / 1000 - age_seconds * per_second;
    fs::create_directory(entry);
    WriteFile(entry + "/cgroup", groups + '\n');
    WriteFile(entry + "/cmdline", std::string("/opt/worker\0--from=/etc/x\0", 26));
    WriteFile(entry + "/stat", "1 (a) b) S 0 1 1 0 -1 4 5 6 7 8 9 1 2 3 20 0 1 0 " + std::to_string(start) + " 7 8\n");
  }

  const TempDir dir_;
};

TEST_F(ProcessTable, TellsServicesFromOtherUnits) {
  Add(10, "0::/system.slice/Recorder.service/workers", 5);
  Add(20, "0::/system.slice/Recorder.service", 100);
  Add(30, "4:memory:/system.slice/x.service\n1:name=systemd:/system.slice/system-getty.slice/getty@1.service\n0::/");
  Add(40, "0::/user.slice/user-1000.slice/session-2.scope");
  Add(50, "0::/user.slice/user-1000.slice/user@1000.service/app.slice/Recorder.service", 200);

  EXPECT_EQ(GetServiceNameByPid(10), "Recorder");
  EXPECT_EQ(GetServiceNameByPid(30), "getty@1");
  for (const uint32_t pid : {0, 40, 50}) EXPECT_EQ(GetServiceNameByPid(pid), std::nullopt) << pid;
  EXPECT_EQ(GetServicePidByName("recorder"), 20u);
  EXPECT_EQ(GetServicePidByName("stopped"), std::nullopt);
}

TEST_F(ProcessTable, TellsNameAndUptimeOfAnotherUsersProcess) {
  EXPECT_TRUE(IsAnotherInstanceRunning()) << "without a table there is no telling";
  Add(10, "", ((24 + 2) * 60 + 3) * 60 + 4);
  EXPECT_THAT(GetProcessUptime(10).value(), FieldsAre(0, 0, 0, 1, 2, 3, testing::Ge(4), 0));
  EXPECT_EQ(FindProcessIdByName("worker"), 10u);
}

}  // namespace
}  // namespace davoravevor::test
