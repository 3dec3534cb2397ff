/*
 * Compresses a picture with libjpeg and hands the result to a callback byte by byte. The library's
 * error and output handlers find the Encoder through client_data. Compress runs the library under
 * setjmp, and EncodeJpeg cleans up whether that succeeded or not.
 */
#include "platform/jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

// After <cstdio>, which it needs.
#include <jpeglib.h>

namespace davoravevor {
namespace {

// libjpeg leaves by longjmp when it fails, so nothing here may have a destructor.
struct Encoder {
  jpeg_compress_struct jpeg;
  jpeg_error_mgr errors;
  jpeg_destination_mgr destination;
  std::jmp_buf failure;
  JpegOutput output;
  void* context;
  uint8_t buffer[4096];

  static Encoder& Of(void* client_data) { return *static_cast<Encoder*>(client_data); }

  // Passes on `count` bytes and makes the whole buffer free again. A count of zero only sets it
  // up.
  void Deliver(size_t count) {
    for (size_t i = 0; i < count; ++i) output(context, buffer[i]);
    destination.next_output_byte = buffer;
    destination.free_in_buffer = sizeof buffer;
  }
};

// Replaces the handlers that would print and exit.
void CatchErrors(Encoder& encoder) {
  encoder.jpeg.client_data = &encoder;
  encoder.jpeg.err = jpeg_std_error(&encoder.errors);
  encoder.errors.error_exit = [](j_common_ptr jpeg) { std::longjmp(Encoder::Of(jpeg->client_data).failure, 1); };
  encoder.errors.output_message = [](j_common_ptr) {};
}

void ConnectOutput(Encoder& encoder) {
  encoder.jpeg.dest = &encoder.destination;
  encoder.destination.init_destination = [](j_compress_ptr jpeg) { Encoder::Of(jpeg->client_data).Deliver(0); };
  encoder.destination.empty_output_buffer = [](j_compress_ptr jpeg) -> boolean {
    // The library calls this with the buffer full and its free count not kept up to date, so the
    // whole buffer goes out.
    Encoder::Of(jpeg->client_data).Deliver(sizeof Encoder::buffer);
    return TRUE;
  };
  encoder.destination.term_destination = [](j_compress_ptr jpeg) {
    // With 4000 bytes of 4096 free, the last 96 are delivered.
    Encoder::Of(jpeg->client_data).Deliver(sizeof Encoder::buffer - jpeg->dest->free_in_buffer);
  };
}

bool Compress(Encoder& encoder, const uint8_t* pixels, uint32_t width, uint32_t height, int quality,
              const char* comment) {
  if (setjmp(encoder.failure)) return false;

  jpeg_compress_struct& jpeg = encoder.jpeg;
  jpeg_create_compress(&jpeg);
  // Must follow the creation, which clears the structure except for `err` and `client_data`.
  ConnectOutput(encoder);
  jpeg.image_width = width;
  jpeg.image_height = height;
  jpeg.input_components = 3;
  jpeg.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&jpeg);
  jpeg_set_quality(&jpeg, quality, TRUE);
  // The defaults give luma a factor of 2, which would halve the chroma. So this must come after
  // them.
  jpeg.comp_info[0].h_samp_factor = jpeg.comp_info[0].v_samp_factor = 1;

  jpeg_start_compress(&jpeg, TRUE);
  // A marker must stand between the start and the first row.
  if (comment) jpeg_write_marker(&jpeg, JPEG_COM, reinterpret_cast<const JOCTET*>(comment), std::strlen(comment));
  while (jpeg.next_scanline < height) {
    // The size_t keeps large offsets from wrapping: 40,000 x 40,000 pixels take 4.8 billion bytes.
    auto row = const_cast<JSAMPROW>(pixels + size_t{3} * width * jpeg.next_scanline);
    jpeg_write_scanlines(&jpeg, &row, 1);
  }
  jpeg_finish_compress(&jpeg);
  return true;
}

}  // namespace

bool EncodeJpeg(JpegOutput output, void* context, const uint8_t* pixels, uint32_t width, uint32_t height, int quality,
                const char* comment) {
  if (!output || !pixels) return false;
  // Zeroed, so that the destroy call finds nothing to free if creation failed early.
  Encoder encoder = {};
  encoder.output = output;
  encoder.context = context;
  CatchErrors(encoder);
  const bool done = Compress(encoder, pixels, width, height, quality, comment);
  jpeg_destroy_compress(&encoder.jpeg);
  return done;
}

}  // namespace davoravevor
