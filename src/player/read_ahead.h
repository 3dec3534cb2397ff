#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

namespace davoravevor {

// Remembers where in their source (a file position, an index entry) the frames that are on their way to the screen
// came from, so that a step can count from the picture on screen.
class ReadAhead {
 public:
  ReadAhead() = default;
  ReadAhead& operator=(ReadAhead&& other) noexcept;

  void OnQueued(uint64_t stamp, uint64_t position);
  void OnShown(uint64_t stamp);

  // Frames were passed over, so the next picture in line need not be the next of the source.
  void OnSkipped() { has_gaps_ = true; }
  // Also without the owner's lock.
  bool HasGaps() const { return has_gaps_; }
  // Play goes on from what is on its way, gaps and all.
  void OnResumed() { has_gaps_ = false; }

  // The frames on their way were dropped; the picture on screen stays.
  void OnDropped();

  std::optional<uint64_t> ShownPosition() const { return shown_; }

 private:
  struct Frame {
    uint64_t stamp;
    uint64_t position;
  };

  std::vector<Frame> frames_;
  std::optional<uint64_t> shown_;
  std::atomic<bool> has_gaps_ = false;
};

}  // namespace davoravevor
