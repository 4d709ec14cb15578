// Real TIFF files written by libtiff, an independent encoder, from an array of samples.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace shapemeasure {

struct TiffLayout {
  // COMPRESSION_NONE, COMPRESSION_PACKBITS, COMPRESSION_LZW or COMPRESSION_ADOBE_DEFLATE
  std::uint16_t compression;
  std::uint16_t predictor;  // 1 none, 2 horizontal differencing
  std::uint16_t fillOrder;
  bool bigEndian;
  std::uint16_t bits;
  std::uint32_t width, height, rowsPerStrip;
  // Tiles of this size in place of strips when not 0 (libtiff wants multiples of 16).
  std::uint32_t tileWidth = 0, tileLength = 0;
  bool bigTiff = false;  // 8-byte offsets and counts
  // SampleFormat, written when not 0: SAMPLEFORMAT_UINT, _INT, _IEEEFP, _COMPLEXINT, ...
  std::uint16_t sampleFormat = 0;
};

// "None", "PackBits", "Lzw" or "Deflate".
const char* CompressionName(std::uint16_t compression);

// A layout as failure messages show it: "Lzw+predictor 8-bit big-endian fill 1, 5x3 by 2 rows",
// the last number being the rows per strip; "in 16x32 tiles" and "BigTIFF" follow where they apply.
void PrintTo(const TiffLayout& layout, std::ostream* os);

// Writes height rows of width samples (row-major) as a one-sample grey-level image; false when
// libtiff refuses.
bool WriteWithLibtiff(const std::string& path, const TiffLayout& layout,
                      const std::vector<std::uint16_t>& samples);
// The same from samples of up to 64 bits, for any layout.bits: 32- and 64-bit samples are written
// whole, narrower ones as the 16-bit form writes them.
bool WriteWithLibtiff(const std::string& path, const TiffLayout& layout,
                      const std::vector<std::uint64_t>& samples);

}  // namespace shapemeasure
