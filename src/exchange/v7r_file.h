#pragma once

// V7R stitch files: the plain header "%TPFNRP%", 0, 1 and the body length, then the body
// enciphered with the V7R rotor set-up: a coordinate offset in whole inches, the record count
// and one line record per stitch (type 3, then x1, y1, x2, y2 as (c + offset) x 1000). The body
// length is a 16-bit value, so a file holds at most 1,819 stitches.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace farnolia {

class FlatLineTable;

inline constexpr std::int32_t kMaxV7rStitches = 1819;

// The random part of each file's coordinate offset, 0 .. kV7rRandomOffsetBound; replaceable for
// tests.
inline constexpr std::int32_t kV7rRandomOffsetBound = 1000;
extern std::function<std::int32_t()> v7rRandomOffset;

struct V7rBody {
  std::int32_t offset = 0;
  std::int32_t length = 0;  // bytes of the body
};
// The body's offset and length for stitch rows 1 .. count; nullopt when the body would pass
// 32,767 bytes or a coordinate cannot be stored.
std::optional<V7rBody> measureV7rBody(const FlatLineTable& rows, std::int32_t count,
                                      std::int32_t randomPart);

// The whole file for stitch rows 1 .. count, the body enciphered; nullopt as measureV7rBody.
std::optional<std::vector<std::uint8_t>> v7rFileBytes(const FlatLineTable& rows,
                                                      std::int32_t count,
                                                      std::int32_t randomPart);

// The V7R writer of the export dispatcher: refuses more than 1,819 stitches before the save
// dialog; writes through a temp file and a rename.
void writeV7rStitches();

}  // namespace farnolia
