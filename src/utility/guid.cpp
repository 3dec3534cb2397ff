#include "utility/guid.h"

#include <array>
#include <random>

#include "foundation/text_convert.h"
#include "utility/hex.h"

namespace davoravevor {

std::string CreateGuidStringA() {
  std::random_device entropy;
  std::array<uint32_t, 4> words = {entropy(), entropy(), entropy(), entropy()};
  const MutableBytes guid = MutableBytesOf(words);
  guid[6] = (guid[6] & 0x0F) | 0x40;  // version 4: random
  guid[8] = (guid[8] & 0x3F) | 0x80;  // the variant of RFC 4122
  return BytesToHexA(guid);
}

std::wstring CreateGuidStringW() {
  return FromAnsi<wchar_t>(CreateGuidStringA());
}

}  // namespace davoravevor
