// Writes a file in the ways a program may, for the tests of the write tracer.
//
//   write_faults_child records PATH COUNT   writes COUNT records of 10 bytes at their places, each from a thread of its
//                                           own and by another call in turn, then cuts the file to its length; prints
//                                           each write's errno, 0 for none
//   write_faults_child ticking PATH         writes one record while another thread ticks every 10 ms; prints how long
//                                           the write took and the ticks meanwhile
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr size_t kRecordBytes = 10;

std::string Record(int number) {
  const int two = number % 100;
  return "record " + std::to_string(two / 10) + std::to_string(two % 10) + "\n";
}

// 0, or the errno of the call.
int WriteRecord(int descriptor, int number) {
  const std::string record = Record(number);
  const off_t at = static_cast<off_t>(number * kRecordBytes);
  iovec pieces[2] = {{const_cast<char*>(record.data()), 4}, {const_cast<char*>(record.data()) + 4, kRecordBytes - 4}};
  ssize_t written = -1;
  switch (number % 4) {
    case 0:
      written = lseek(descriptor, at, SEEK_SET) < 0 ? -1 : write(descriptor, record.data(), kRecordBytes);
      break;
    case 1:
      written = pwrite(descriptor, record.data(), kRecordBytes, at);
      break;
    case 2:
      written = lseek(descriptor, at, SEEK_SET) < 0 ? -1 : writev(descriptor, pieces, 2);
      break;
    default:
      written = pwritev(descriptor, pieces, 2, at);
      break;
  }
  return written == static_cast<ssize_t>(kRecordBytes) ? 0 : written < 0 ? errno : EIO;
}

int Records(int descriptor, int count) {
  for (int i = 0; i < count; ++i) {
    int error = 0;
    std::thread([&] { error = WriteRecord(descriptor, i); }).join();
    std::printf("%d\n", error);
    std::fflush(stdout);
  }
  if (ftruncate(descriptor, static_cast<off_t>(count * kRecordBytes)) != 0) return 1;
  return 0;
}

int Ticking(int descriptor) {
  std::atomic<bool> writing = true;
  std::atomic<int> ticks = 0;
  std::thread ticker([&] {
    while (writing) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ++ticks;
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int before = ticks;
  const auto start = std::chrono::steady_clock::now();
  const int error = WriteRecord(descriptor, 1);
  const auto took = std::chrono::steady_clock::now() - start;
  const int during = ticks - before;
  writing = false;
  ticker.join();
  std::printf("%d %lld %d\n", error,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()), during);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  const int descriptor = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (descriptor < 0) return 3;
  if (mode == "records" && argc == 4) return Records(descriptor, std::atoi(argv[3]));
  if (mode == "ticking") return Ticking(descriptor);
  return 2;
}
