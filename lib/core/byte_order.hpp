// byte_order — fixed-width numbers as the binary files store them, whatever the machine's order.
#pragma once

#include <cstdint>

namespace shapemeasure {

// The unsigned 32-bit number of four bytes, least significant first.
constexpr std::uint32_t Little32(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace shapemeasure
