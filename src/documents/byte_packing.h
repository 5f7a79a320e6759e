#pragma once

// Whole numbers in binary files: n bytes, least significant first. Packing stores the lowest
// byte and divides by 256 (quotient cut toward zero) n times; unpacking adds byte k x 256^k and
// keeps the sum as a 32-bit signed value.

#include <cstdint>
#include <span>
#include <stdexcept>

namespace farnolia {

// Thrown when a byte position lies outside the byte array.
class BytePositionOutOfRange : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

// Stores the value in `width` bytes from the position on; the position moves past them and is
// also returned. Throws BytePositionOutOfRange when a byte would fall outside the array
// (nothing is stored then).
std::int32_t packBytes(std::span<std::uint8_t> bytes, std::int32_t value, std::int16_t width,
                       std::int32_t& position);

// The value of `width` bytes from the position on; the position moves past them. Throws
// BytePositionOutOfRange when a byte lies outside the array, NumberOverflow when the sum is
// 2^31 or more (the position is left unchanged in both cases).
std::int32_t unpackBytes(std::span<const std::uint8_t> bytes, std::int32_t& position,
                         std::int16_t width);

}  // namespace farnolia
