// The parsers of parameter sets and of the Annex B byte stream. The input is the start of a key frame.

#include "video/parameter_sets.h"

#include "fuzz/fuzz.h"
#include "platform/annex_b.h"
#include "support/video_clip.h"

namespace davoravevor::test {
namespace {

// A set that is cut short gives its true size or none.
void CheckParser(std::optional<Size> (*parse)(Bytes), Bytes unit) {
  // When a size comes back, both its width and its height must be at least 1.
  const auto size = parse(unit);
  if (size) FUZZ_CHECK(std::min(size->width, size->height) >= 1);
  // A unit of 16 bytes is cut to 8 and to 14. An empty unit gives two empty cuts, which is fine
  // for first().
  for (const size_t length : {unit.size() / 2, unit.size() * 7 / 8}) {
    const auto early = parse(unit.first(length));
    // This compares optionals, so where the whole unit gives no size, a cut that gives one fails
    // too.
    FUZZ_CHECK(!early || early == size);
  }
}

// Escapes the bytes as an encoder would, so that 0 0 1 becomes 0 0 3 1, and expects
// RemoveEmulationBytes to bring the input back.
void CheckEscapes(Bytes unit) {
  Buffer escaped;
  int zeros = 0;
  for (const uint8_t byte : unit) {
    if (zeros == 2 && byte <= 3) {
      escaped.push_back(3);
      // The inserted 3 breaks the run of zeros, so counting starts again: 0 0 0 0 becomes 0 0 3 0
      // 0.
      zeros = 0;
    }
    escaped.push_back(byte);
    zeros = byte == 0 ? zeros + 1 : 0;
  }
  FUZZ_CHECK(std::ranges::equal(RemoveEmulationBytes(escaped), unit));
}

}  // namespace

void Fuzz(FuzzInput input) {
  constexpr uint8_t kShortStartCode[] = {0, 0, 1};

  const Bytes stream = input.TakeRest();
  ParseH264SpsFromStream(stream);
  // Read as little-endian, 0x01000000 is the bytes 0 0 0 1, so the position found must be that of
  // a four-byte start code.
  if (const auto next = FindStartCode(stream, 0)) FUZZ_CHECK(Load<uint32_t>(stream, *next) == 0x01000000);
  CheckEscapes(stream);

  AnnexBReader reader(stream);
  while (const auto unit = reader.Next()) {
    FUZZ_CHECK(!unit->empty() && Contains(stream, *unit));
    FUZZ_CHECK(std::search(unit->begin(), unit->end(), kShortStartCode, std::end(kShortStartCode)) == unit->end());
    CheckParser(ParseH264Sps, *unit);
    // Both parsers get the same unit, whatever its codec, so each also meets units that were not
    // meant for it.
    CheckParser(ParseH265Sps, *unit);
    if (const auto cropped = ParseH265Format(*unit)) {
      const auto coded = ParseH265Sps(*unit);
      // Cropping can only take away from the coded picture. There is nothing to compare when
      // ParseH265Sps gives no size.
      FUZZ_CHECK(!coded || (cropped->size.width <= coded->width && cropped->size.height <= coded->height));
    }
  }
}

std::vector<Seed> MakeSeeds() {
  const ClipOptions clips[] = {
      {.width = 66, .height = 34, .frames = 1},
      {.width = 66, .height = 36, .frames = 1, .encoder_params = "interlaced=1:cqm=jvt"},
      {.width = 65, .height = 33, .frames = 1, .pixel_format = "yuv444p"},
      {.codec = ClipCodec::kH265, .width = 66, .height = 66, .frames = 1},
  };
  std::vector<Seed> seeds;
  for (const ClipOptions& options : clips) {
    seeds.push_back({MakeClip(options).Stream()});
    // Longer streams are cut to their first 128 bytes, and shorter ones are filled up with zeros.
    seeds.back().bytes.resize(128);
  }
  return seeds;
}

}  // namespace davoravevor::test
