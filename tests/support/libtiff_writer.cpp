/*
 * Lays an array of samples out as rows of bytes and has libtiff encode them into a file. Each
 * WriteWithLibtiff overload prepares the rows for its sample type, either packed bit by bit or
 * copied as whole words, or passes the work on to the other overload. Both paths end in WriteRows,
 * which sets the tags, then writes scanlines or tiles, then closes the file. The tags have to come
 * before the first row, because libtiff sets up its encoder from them.
 */
#include "libtiff_writer.hpp"

#include <tiffio.h>

#include <algorithm>
#include <cstring>

namespace shapemeasure {

// A value without a case of its own is reported as Deflate, so another codec in the layouts needs
// a case here.
const char* CompressionName(std::uint16_t compression) {
  switch (compression) {
    case COMPRESSION_NONE:
      return "None";
    case COMPRESSION_PACKBITS:
      return "PackBits";
    case COMPRESSION_LZW:
      return "Lzw";
    default:
      return "Deflate";
  }
}

void PrintTo(const TiffLayout& l, std::ostream* os) {
  *os << CompressionName(l.compression) << (l.predictor == 2 ? "+predictor " : " ") << l.bits
      << "-bit " << (l.bigEndian ? "big" : "little") << "-endian fill " << l.fillOrder << ", "
      << l.width << "x" << l.height << " by " << l.rowsPerStrip << " rows";
  if (l.tileWidth != 0) *os << " in " << l.tileWidth << "x" << l.tileLength << " tiles";
  if (l.bigTiff) *os << " BigTIFF";
}

namespace {

// Writes the image's rows, rowBytes each, as libtiff takes them (its encoders may change them).
bool WriteRows(const std::string& path, const TiffLayout& l, std::vector<unsigned char>& rows,
               std::size_t rowBytes) {
  // In libtiff's mode string "b" means big-endian, not binary as in fopen, and "8" asks for
  // BigTIFF: "wb8" is a big-endian BigTIFF file.
  const std::string mode = std::string("w") + (l.bigEndian ? "b" : "l") + (l.bigTiff ? "8" : "");
  TIFF* tif = TIFFOpen(path.c_str(), mode.c_str());
  if (tif == nullptr) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, l.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, l.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, l.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_FILLORDER, l.fillOrder);
  if (l.tileWidth != 0) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, l.tileWidth);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, l.tileLength);
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, l.rowsPerStrip);
  }
  TIFFSetField(tif, TIFFTAG_COMPRESSION, l.compression);
  // The predictor tag belongs to the codec, so libtiff knows it only once the compression has been
  // set.
  if (l.predictor == 2) TIFFSetField(tif, TIFFTAG_PREDICTOR, l.predictor);
  if (l.sampleFormat != 0) TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, l.sampleFormat);

  bool ok = true;
  if (l.tileWidth == 0) {
    // Rows go from top to bottom, since a compressed strip can only be appended to; the first
    // failure ends the loop.
    for (std::uint32_t y = 0; y < l.height && ok; ++y)
      ok = TIFFWriteScanline(tif, rows.data() + y * rowBytes, y, 0) == 1;
  } else {
    // Whole-byte samples only: a tile's rows are cut out of the image's rows, the part past the
    // image's edges left 0.
    const std::size_t sampleBytes = l.bits / 8;
    std::vector<unsigned char> tile(std::size_t{l.tileWidth} * l.tileLength * sampleBytes);
    for (std::uint32_t top = 0; top < l.height && ok; top += l.tileLength) {
      for (std::uint32_t left = 0; left < l.width && ok; left += l.tileWidth) {
        // The buffer is reused and libtiff may have changed it, so it is cleared for each tile.
        // With a width of 20 and tiles of 16, the tile at left = 16 takes min(20, 32) - 16 = 4
        // samples per row, and the other 12 stay 0.
        std::fill(tile.begin(), tile.end(), 0);
        for (std::uint32_t y = top; y < std::min(l.height, top + l.tileLength); ++y)
          std::memcpy(tile.data() + (y - top) * l.tileWidth * sampleBytes,
                      rows.data() + y * rowBytes + left * sampleBytes,
                      (std::min(l.width, left + l.tileWidth) - left) * sampleBytes);
        ok = TIFFWriteTile(tif, tile.data(), left, top, 0, 0) >= 0;
      }
    }
  }
  // Closing flushes what is buffered and writes the directory; it also runs after a failed write,
  // to release the handle.
  TIFFClose(tif);
  return ok;
}

}  // namespace

bool WriteWithLibtiff(const std::string& path, const TiffLayout& l,
                      const std::vector<std::uint16_t>& samples) {
  // Rows as libtiff takes them: 16-bit samples in the machine's order (it swaps them for the file),
  // any other width packed most significant bit first.
  const std::size_t rowBytes = l.bits == 16 ? std::size_t{l.width} * 2 : (l.width * l.bits + 7) / 8;
  // The zeros matter, because the packing below sets 1 bits and never clears any. Three 12-bit
  // samples take (36 + 7) / 8 = 5 bytes, whose last 4 bits stay 0 as padding.
  std::vector<unsigned char> rows(rowBytes * l.height, 0);
  for (std::uint32_t y = 0; y < l.height; ++y) {
    const std::uint16_t* values = samples.data() + std::size_t{y} * l.width;
    unsigned char* row = rows.data() + y * rowBytes;
    if (l.bits == 16) {
      std::memcpy(row, values, rowBytes);
    } else {
      std::size_t bit = 0;
      for (std::uint32_t x = 0; x < l.width; ++x) {
        // The bit position runs on across samples within a row and restarts with the next: 4-bit
        // samples 0xA and 0x3 share the byte 0xA3.
        for (int b = l.bits - 1; b >= 0; --b, ++bit)
          if ((values[x] >> b) & 1)
            row[bit / 8] = static_cast<unsigned char>(row[bit / 8] | (0x80 >> (bit % 8)));
      }
    }
  }
  return WriteRows(path, l, rows, rowBytes);
}

bool WriteWithLibtiff(const std::string& path, const TiffLayout& l,
                      const std::vector<std::uint64_t>& samples) {
  if (l.bits != 32 && l.bits != 64)
    return WriteWithLibtiff(path, l, std::vector<std::uint16_t>(samples.begin(), samples.end()));
  // Whole samples in the machine's order, which libtiff swaps for the file.
  const std::size_t sampleBytes = l.bits / 8, rowBytes = std::size_t{l.width} * sampleBytes;
  std::vector<unsigned char> rows(rowBytes * l.height);
  for (std::size_t k = 0; k < samples.size(); ++k) {
    // Narrowed by value first, so that the low half is copied whatever the machine's byte order;
    // the first four bytes of the 64-bit sample would be its high half on a big-endian machine.
    const auto narrow = static_cast<std::uint32_t>(samples[k]);
    std::memcpy(rows.data() + k * sampleBytes,
                l.bits == 32 ? static_cast<const void*>(&narrow) : &samples[k], sampleBytes);
  }
  return WriteRows(path, l, rows, rowBytes);
}

}  // namespace shapemeasure
