#pragma once

#include "support/stream.h"

namespace davoravevor::bench {

// Ten seconds of 1080p25 H.264 at 4 Mbit/s.
const test::Stream& FullHdStream();

void BenchPlay();
void BenchGroup();
void BenchIdle();
void BenchLatency();
void BenchMemory();

void BenchNativeFiles();
void BenchMp4();
// What an hour of small pictures and sound costs an MP4 recording in memory and time.
void BenchMp4Hour();
void BenchSeek();
// What recording costs a stream's input call.
void BenchRecordInput();

}  // namespace davoravevor::bench
