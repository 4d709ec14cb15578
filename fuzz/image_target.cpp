#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_io.hpp"
#include "fuzz_targets.hpp"
#include "literal_rif.hpp"
#include "rif.hpp"

namespace {

// Every text the reader may end with, and every warning text.
constexpr std::string_view kFailures[] = {
    "file not found.",
    "unexpected end of file.",
    "bad magic number.",
    "no image file directory.",
    "missing image size.",
    "too large image size.",
    "bad bits per sample.",
    "no allocatable memory for image description.",
    "missing image description.",
    "unknown image compression method.",
    "bad photometric interpretation.",
    "unknown fill order.",
    "bad samples per pixel.",
    "bad rows per strip.",
    "bad planar configuration.",
    "unknown differencing predictor.",
    "no allocatable memory for cell.",
    "no allocatable memory for strip offset.",
    "missing strip offset.",
    "bad number of strip offset.",
    "no allocatable memory for strip bytes count.",
    "missing strip bytes count.",
    "bad number of strip bytes count.",
    "too few codes.",
    "MPB too few codes.",
    "LZW too few codes.",
    "LZW unexpected end of code.",
    "LZW bad code after clear code.",
    "LZW missing clear code.",
    "LZW bad code.",
};
constexpr std::string_view kWarnings[] = {
    "too many codes",    "MPB too many data", "MPB too many code",
    "LZW too many data", "LZW too many code", "LZW missing end of code",
};

constexpr ImageRequest kEverything{.size = true,
                                   .bitsPerSample = true,
                                   .pixels = true,
                                   .description = true,
                                   .memoryLimit = kFuzzMemoryLimit};

// "<path> : <text><tail>", with the text one of texts.
bool IsLine(std::string_view line, const std::string& path, std::string_view tail,
            std::span<const std::string_view> texts) {
  const std::string head = path + " : ";
  if (!line.starts_with(head) || !line.ends_with(tail)) return false;
  line.remove_prefix(head.size());
  line.remove_suffix(tail.size());
  return std::find(texts.begin(), texts.end(), line) != texts.end();
}

// What one reading said and delivered, in a form both readers share.
struct Reading {
  std::string log;  // the warnings in order, then the failure
  bool ok = false;
  std::int32_t width = 0, height = 0;
  int bits = 0;
  std::optional<std::string> description;
  std::vector<std::uint16_t> samples;
  bool operator==(const Reading&) const = default;
};

template <class Read>
Reading ReadWith(Read read, const std::string& path) {
  Reading reading;
  const auto warn = [&](std::string_view line) {
    CheckFuzzProperty(IsLine(line, path, " (warning).\n", kWarnings),
                      "a warning is one of the reader's warning lines");
    reading.log += line;
  };
  auto image = read(path, kEverything, warn);
  if (!image) {
    CheckFuzzProperty(IsLine(image.failure().message, path, "\n", kFailures),
                      "a failure is one of the reader's messages");
    reading.log += image.failure().message;
    return reading;
  }
  reading.ok = true;
  reading.width = image->width;
  reading.height = image->height;
  reading.bits = image->bitsPerSample;
  reading.description = std::move(image->description);
  reading.samples.assign(image->samples.begin(), image->samples.end());
  return reading;
}

}  // namespace

void FuzzImageReader(const std::uint8_t* data, std::size_t size) {
  // The reader opens a path.
  static InputFile file;
  const std::string& path = file.Write(data, size);
  const Reading reading = ReadWith([](const std::string& p, const ImageRequest& r,
                                      const WarningSink& w) { return ReadImageFile(p, r, w); },
                                   path);
  const Reading literal =
      ReadWith([](const std::string& p, const ImageRequest& r,
                  const WarningSink& w) { return literal::ReadImageFile(p, r, w); },
               path);
  CheckFuzzProperty(reading.log == literal.log,
                    "the warnings and message are the literal reader's");
  CheckFuzzProperty(reading == literal, "the image is sample for sample the literal reader's");
  if (!reading.ok) return;
  CheckFuzzProperty(reading.width > 0 && reading.height > 0, "the size is positive");
  CheckFuzzProperty(reading.bits >= 1 && reading.bits <= 16, "the bits per sample are 1 to 16");
  const auto count =
      static_cast<std::uint64_t>(reading.width) * static_cast<std::uint64_t>(reading.height);
  CheckFuzzProperty(reading.samples.size() == count,
                    "the image holds height rows of width samples");
  const auto limit = std::uint32_t{1} << reading.bits;
  CheckFuzzProperty(std::all_of(reading.samples.begin(), reading.samples.end(),
                                [limit](std::uint16_t s) { return s < limit; }),
                    "every sample is below 2^bits");
}
