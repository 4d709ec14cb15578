// Real TIFF files written by libtiff, an independent encoder, from an array of samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TiffLayout {
  std::uint16_t compression;  // COMPRESSION_NONE, COMPRESSION_PACKBITS or COMPRESSION_LZW
  std::uint16_t predictor;    // 1 none, 2 horizontal differencing
  std::uint16_t fillOrder;
  bool bigEndian;
  std::uint16_t bits;
  std::uint32_t width, height, rowsPerStrip;
};

// Writes height rows of width samples (row-major) as a one-sample grey-level image; false when
// libtiff refuses.
bool WriteWithLibtiff(const std::string& path, const TiffLayout& layout,
                      const std::vector<std::uint16_t>& samples);
