#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "fuzz_targets.hpp"
#include "rif.hpp"

namespace {

// The reader opens a path, so every input becomes the same per-process file, kept in memory where
// the machine offers a memory file system.
class InputFile {
 public:
  InputFile() {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
    path_ = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/shapemeasure-fuzz-" +
            std::to_string(getpid()) + ".tif";
  }
  ~InputFile() { unlink(path_.c_str()); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::string& Write(const std::uint8_t* data, std::size_t size) {
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    CheckFuzzProperty(fd >= 0, "the input file can be created");
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = write(fd, data + done, size - done);
      CheckFuzzProperty(n > 0, "the input file can be written");
      done += static_cast<std::size_t>(n);
    }
    close(fd);
    return path_;
  }

 private:
  std::string path_;
};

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

// "<path> : <text><tail>", with the text one of texts.
bool IsLine(std::string_view line, const std::string& path, std::string_view tail,
            std::span<const std::string_view> texts) {
  const std::string head = path + " : ";
  if (!line.starts_with(head) || !line.ends_with(tail)) return false;
  line.remove_prefix(head.size());
  line.remove_suffix(tail.size());
  return std::find(texts.begin(), texts.end(), line) != texts.end();
}

}  // namespace

void FuzzImageReader(const std::uint8_t* data, std::size_t size) {
  static InputFile file;
  const std::string& path = file.Write(data, size);
  const ImageRequest request{.size = true,
                             .bitsPerSample = true,
                             .pixels = true,
                             .description = true,
                             .memoryLimit = kFuzzMemoryLimit};
  const auto warn = [&](std::string_view line) {
    CheckFuzzProperty(IsLine(line, path, " (warning).\n", kWarnings),
                      "a warning is one of the reader's warning lines");
  };
  const auto image = ReadImageFile(path, request, warn);
  if (!image) {
    CheckFuzzProperty(IsLine(image.failure().message, path, "\n", kFailures),
                      "a failure is one of the reader's messages");
    return;
  }
  CheckFuzzProperty(image->width > 0 && image->height > 0, "the size is positive");
  CheckFuzzProperty(image->bitsPerSample >= 1 && image->bitsPerSample <= 16,
                    "the bits per sample are 1 to 16");
  const auto count =
      static_cast<std::uint64_t>(image->width) * static_cast<std::uint64_t>(image->height);
  CheckFuzzProperty(image->samples.size() == count, "the image holds height rows of width samples");
  const auto limit = std::uint32_t{1} << image->bitsPerSample;
  CheckFuzzProperty(std::all_of(image->samples.begin(), image->samples.end(),
                                [limit](std::uint16_t s) { return s < limit; }),
                    "every sample is below 2^bits");
  if (image->description) {
    CheckFuzzProperty(image->description->size() <= size, "the description is bytes of the file");
  }
}
