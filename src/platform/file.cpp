/*
 * Keeps one Linux descriptor, with -1 for a closed file, and works on it through positioned calls.
 * Each read and write brings its own offset, so no shared file position moves. The open, read,
 * write, truncate and sync calls are repeated when a signal interrupts them, but close is not.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

namespace davoravevor {
namespace {

std::string TemporaryFolder() {
  const char* const chosen = secure_getenv("TMPDIR");
  return chosen && *chosen ? chosen : "/tmp";
}

}  // namespace

static_assert(sizeof(off_t) == 8);

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // Without this the old descriptor would leak. The check above keeps a self-move from closing
    // the file.
    Close();
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

File File::Open(const std::string& path, Mode mode) {
  const int access = mode == Mode::kRead     ? O_RDONLY
                     : mode == Mode::kUpdate ? O_RDWR | O_CREAT
                                             : O_WRONLY | O_CREAT | O_TRUNC;
  // Without O_NONBLOCK a path that names a pipe would wait for its other end.
  return File(TEMP_FAILURE_RETRY(open(path.c_str(), access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666)));
}

File File::CreateTemporary(std::string_view prefix) {
  // O_EXCL here keeps the nameless file from being linked to a name later.
  File file(TEMP_FAILURE_RETRY(open(TemporaryFolder().c_str(), O_TMPFILE | O_EXCL | O_RDWR | O_CLOEXEC, 0600)));
  if (file.IsOpen()) return file;

  std::string path;
  file = CreateNamedTemporary(prefix, &path);
  return file.IsOpen() && unlink(path.c_str()) == 0 ? std::move(file) : File();
}

File File::CreateNamedTemporary(std::string_view prefix, std::string* path) {
  *path = TemporaryFolder() + '/' + std::string(prefix) + "XXXXXX";
  // The X's are replaced in place, so `*path` holds the real name afterwards.
  return File(mkostemp(path->data(), O_CLOEXEC));
}

bool File::Close() {
  // Linux frees the descriptor even when close reports EINTR. A second try could close one that
  // another thread has just opened.
  return IsOpen() && (close(std::exchange(descriptor_, -1)) == 0 || errno == EINTR);
}

std::optional<size_t> File::ReadSomeAt(uint64_t position, MutableBytes bytes) const {
  if (!IsOpen()) return std::nullopt;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count = TEMP_FAILURE_RETRY(pread(descriptor_, &bytes[done], bytes.size() - done, position + done));
    if (count < 0) return std::nullopt;
    if (count == 0) break;
    done += count;
  }
  return done;
}

bool File::WriteAt(uint64_t position, std::initializer_list<Bytes> pieces) {
  std::array<iovec, 4> vectors;
  if (!IsOpen() || pieces.size() > vectors.size()) return false;
  for (size_t done = 0;;) {
    // The vectors are built anew after a short write. With pieces of 8 and 100 bytes and 50 done,
    // `skip` falls to 42 past the first piece, so the second goes out from byte 42 with 58 left.
    int left = 0;
    size_t skip = done;
    for (const Bytes piece : pieces) {
      if (skip < piece.size()) vectors[left++] = {const_cast<uint8_t*>(&piece[skip]), piece.size() - skip};
      skip -= std::min(skip, piece.size());
    }
    if (left == 0) return true;
    const ssize_t count = TEMP_FAILURE_RETRY(pwritev(descriptor_, vectors.data(), left, position + done));
    if (count <= 0) return false;
    done += count;
  }
}

std::optional<uint64_t> File::Size() const {
  struct stat status;
  return fstat(descriptor_, &status) == 0 ? std::optional<uint64_t>(status.st_size) : std::nullopt;
}

bool File::Truncate(uint64_t size) {
  return TEMP_FAILURE_RETRY(ftruncate(descriptor_, size)) == 0;
}

bool File::Sync() {
  return TEMP_FAILURE_RETRY(fdatasync(descriptor_)) == 0;
}

}  // namespace davoravevor
