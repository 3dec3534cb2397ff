/*
 * Checks File on a real file system: temporary files that leave no name behind, offsets past 4
 * GiB, and named pipes, which must not block the caller.
 */
#include "platform/file.h"

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>

#include "support/files.h"

namespace davoravevor::test {
namespace {

namespace fs = std::filesystem;

TEST(File, ATemporaryOneIsPrivateHasNoNameAndGoesPast4GiB) {
  const TempDir dir;
  setenv("TMPDIR", dir.path().c_str(), 1);
  File file = File::CreateTemporary("test");
  // 5 GiB, which doesn't fit in 32 bits. The file is sparse, so it takes hardly any disk space.
  const uint64_t far = uint64_t{5} << 30;
  const std::array<uint8_t, 2> two = {1, 2};
  // The empty piece in the middle must not end the write early.
  ASSERT_TRUE(file.WriteAt(far, {two, {}, two}));
  EXPECT_EQ(file.Size(), far + 4);
  std::array<uint8_t, 4> read = {};
  // Four bytes are asked for from far + 1, but the file ends at far + 4.
  EXPECT_EQ(file.ReadSomeAt(far + 1, read), 3U);
  EXPECT_THAT(read, testing::ElementsAre(2, 1, 2, 0));
  EXPECT_TRUE(file.Truncate(0));
  EXPECT_FALSE(file.ReadAt(0, read));

  EXPECT_TRUE(fs::is_empty(dir.path()));
  std::vector<fs::perms> rights;
  for (const auto& open : fs::directory_iterator("/proc/self/fd")) {
    // The link in /proc still shows the directory of a file without a name, and status() follows
    // it to the open file.
    if (fs::read_symlink(open).string().starts_with(dir.path())) rights.push_back(open.status().permissions());
  }
  EXPECT_THAT(rights, testing::ElementsAre(fs::perms::owner_read | fs::perms::owner_write));

  setenv("TMPDIR", (dir / "missing").c_str(), 1);
  EXPECT_FALSE(File::CreateTemporary("test").IsOpen());
}

TEST(File, DoesNotWaitForAPipe) {
  const TempDir dir;
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  uint8_t byte;
  EXPECT_FALSE(File::Open(dir / "pipe", File::Mode::kRead).ReadAt(0, MutableBytesOf(byte)));
  // Opening a pipe for writing normally waits for a reader, and there is none here.
  EXPECT_FALSE(File::Open(dir / "pipe", File::Mode::kReplace).IsOpen());
}

}  // namespace
}  // namespace davoravevor::test
