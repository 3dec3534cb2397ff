#pragma once

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
}

// Owners for FFmpeg's objects. Each Make function gives null when memory runs out.
namespace davoravevor {

struct FFmpegDeleter {
  void operator()(AVBufferPool* pool) const { av_buffer_pool_uninit(&pool); }
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
  void operator()(AVCodecParserContext* parser) const { av_parser_close(parser); }
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, FFmpegDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FFmpegDeleter>;
using ParserPtr = std::unique_ptr<AVCodecParserContext, FFmpegDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, FFmpegDeleter>;

// FFmpeg's log belongs to the host, so our contexts shift their own messages beyond the most talkative level.
inline CodecContextPtr MakeCodecContext(const AVCodec* codec) {
  CodecContextPtr context(avcodec_alloc_context3(codec));
  if (context) context->log_level_offset = AV_LOG_TRACE;
  return context;
}

inline FramePtr MakeFrame() {
  return FramePtr(av_frame_alloc());
}

// Null also for a codec without a parser.
inline ParserPtr MakeParser(AVCodecID codec) {
  return ParserPtr(av_parser_init(codec));
}

inline PacketPtr MakePacket() {
  return PacketPtr(av_packet_alloc());
}

}  // namespace davoravevor
