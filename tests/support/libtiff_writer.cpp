#include "libtiff_writer.hpp"

#include <tiffio.h>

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
}

bool WriteWithLibtiff(const std::string& path, const TiffLayout& l,
                      const std::vector<std::uint16_t>& samples) {
  TIFF* tif = TIFFOpen(path.c_str(), l.bigEndian ? "wb" : "wl");
  if (tif == nullptr) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, l.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, l.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, l.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_FILLORDER, l.fillOrder);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, l.rowsPerStrip);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, l.compression);
  if (l.predictor == 2) TIFFSetField(tif, TIFFTAG_PREDICTOR, l.predictor);

  // Rows as libtiff takes them: 16-bit samples in the machine's order (it swaps them for the file),
  // any other width packed most significant bit first.
  bool ok = true;
  std::vector<unsigned char> row;
  for (std::uint32_t y = 0; y < l.height && ok; ++y) {
    const std::uint16_t* values = samples.data() + std::size_t{y} * l.width;
    if (l.bits == 16) {
      row.assign(reinterpret_cast<const unsigned char*>(values),
                 reinterpret_cast<const unsigned char*>(values + l.width));
    } else {
      row.assign((std::size_t{l.width} * l.bits + 7) / 8, 0);
      std::size_t bit = 0;
      for (std::uint32_t x = 0; x < l.width; ++x) {
        for (int b = l.bits - 1; b >= 0; --b, ++bit)
          if ((values[x] >> b) & 1)
            row[bit / 8] = static_cast<unsigned char>(row[bit / 8] | (0x80 >> (bit % 8)));
      }
    }
    ok = TIFFWriteScanline(tif, row.data(), y, 0) == 1;
  }
  TIFFClose(tif);
  return ok;
}
