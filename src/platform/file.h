#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/bytes.h"

namespace davoravevor {

// An open file without a buffer or a position of its own: what was written outlives the process, and threads may read
// and write different places at once. Child processes don't inherit it. On a closed file every operation fails.
class File {
 public:
  enum class Mode {
    kRead,
    kUpdate,   // reads and writes; a missing file is created
    kReplace,  // writes; a missing file is created and an existing one emptied
  };

  File() = default;
  File(File&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  File& operator=(File&& other) noexcept;
  ~File() { Close(); }

  // These give a closed file when they fail.
  static File Open(const std::string& path, Mode mode);
  // An empty file in the temporary folder that only this user can open. It has no name, so it is gone once it is
  // closed or the process dies; where the file system can't make such a file, a name that begins with `prefix` is
  // taken and given up at once.
  static File CreateTemporary(std::string_view prefix);
  // Such a file that keeps its name, and stays until somebody deletes it.
  static File CreateNamedTemporary(std::string_view prefix, std::string* path);

  bool IsOpen() const { return descriptor_ >= 0; }
  // False when the system reports a write that it had put off and that failed. The file is closed either way.
  bool Close();

  // The number of bytes read, which is less than asked for only at the end of the file.
  std::optional<size_t> ReadSomeAt(uint64_t position, MutableBytes bytes) const;
  bool ReadAt(uint64_t position, MutableBytes bytes) const { return ReadSomeAt(position, bytes) == bytes.size(); }

  // Writes up to four pieces back to back. After a failure a part of them may stand in the file.
  bool WriteAt(uint64_t position, std::initializer_list<Bytes> pieces);
  bool WriteAt(uint64_t position, Bytes bytes) { return WriteAt(position, {bytes}); }

  std::optional<uint64_t> Size() const;
  // Cuts the file, or lengthens it with zeros.
  bool Truncate(uint64_t size);
  // Returns once what was written is on the disk, so that a power failure can't lose it or what is written later alone.
  bool Sync();

 private:
  explicit File(int descriptor) : descriptor_(descriptor) {}

  int descriptor_ = -1;
};

}  // namespace davoravevor
