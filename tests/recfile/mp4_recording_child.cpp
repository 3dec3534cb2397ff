// Records frames as MP4, for the tests that cut, tear or fail its writes from outside.
//
//   mp4_recording_child FRAMES PATH [CLOSES]
//
// FRAMES holds records of a 32-bit type, a 64-bit stamp, a 32-bit length and the payload, in the machine's byte order;
// a stream head goes to SetFileHead. Prints 1 or 0 for each frame once its call returns, then "closed 1" or "closed 0"
// for each try of the close, up to CLOSES tries (1 by default) or until one succeeds.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "davoravevor/davoravevor.h"
#include "recfile/rec_writer.h"

int main(int argc, char** argv) {
  using namespace davoravevor;
  if (argc < 3) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<char> frames{std::istreambuf_iterator<char>(in), {}};
  const int closes = argc > 3 ? std::atoi(argv[3]) : 1;

  const std::unique_ptr<CRecWriter> writer = CRecWriter::CreateRecWriter(argv[2]);
  if (!writer || !writer->OpenWriter(argv[2])) return 3;
  for (size_t at = 0; at + 16 <= frames.size();) {
    uint32_t type = 0, length = 0;
    uint64_t stamp = 0;
    std::memcpy(&type, &frames[at], 4);
    std::memcpy(&stamp, &frames[at + 4], 8);
    std::memcpy(&length, &frames[at + 12], 4);
    const Bytes payload(reinterpret_cast<const uint8_t*>(&frames[at + 16]), length);
    at += 16 + length;
    const bool written = type == ZOVORURE_FRAME_STREAM_ATTR ? writer->SetFileHead(payload)
                                                            : writer->WriteFrame(type, stamp, payload, nullptr);
    std::printf("%d\n", written ? 1 : 0);
    std::fflush(stdout);
  }
  for (int i = 0; i < closes; ++i) {
    const bool closed = writer->CloseWriter();
    std::printf("closed %d\n", closed ? 1 : 0);
    std::fflush(stdout);
    if (closed) break;
  }
  return 0;
}
