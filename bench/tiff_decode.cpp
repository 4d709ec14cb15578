// The baseline that the label tools are held against: libtiff decodes every strip (or tile) of the
// first image, with TIFFReadEncodedStrip (TIFFReadEncodedTile), into one buffer of all of them, and
// nothing else is done.
// Prints nothing; a failure is a message and exit status 1.
//   bench_tiff_decode TIFF
#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/error.hpp"

using namespace shapemeasure;

namespace {

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};

Status DecodeAllStrips(const char* path) {
  std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpen(path, "r"));
  if (!tif) return Error(std::string(path) + " : cannot open.");
  const bool tiled = TIFFIsTiled(tif.get()) != 0;
  const tmsize_t stripSize = tiled ? TIFFTileSize(tif.get()) : TIFFStripSize(tif.get());
  const std::uint32_t strips = tiled ? TIFFNumberOfTiles(tif.get()) : TIFFNumberOfStrips(tif.get());
  if (stripSize <= 0 || strips == 0) return Error(std::string(path) + " : no strips.");
  const auto total = static_cast<std::uint64_t>(stripSize) * strips;
  if (total > (std::uint64_t{1} << 40)) return Error(std::string(path) + " : image too large.");
  std::vector<unsigned char> image(static_cast<std::size_t>(total));
  for (std::uint32_t s = 0; s < strips; ++s) {
    // The last strip may be short; each strip still starts at a whole strip's distance.
    unsigned char* const out = image.data() + std::size_t{s} * static_cast<std::size_t>(stripSize);
    if ((tiled ? TIFFReadEncodedTile(tif.get(), s, out, stripSize)
               : TIFFReadEncodedStrip(tif.get(), s, out, stripSize)) < 0)
      return Error(std::string(path) + " : cannot decode strip " + std::to_string(s) + ".");
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return ReportFailure(Error("usage : bench_tiff_decode TIFF"));
  if (Status decoded = DecodeAllStrips(argv[1]); !decoded) return ReportFailure(decoded.failure());
  return 0;
}
