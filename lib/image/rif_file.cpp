#include "image/rif_file.hpp"

#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace shapemeasure {

namespace rif {

namespace {
constexpr std::size_t kBufferSize = 1 << 16;
}

bool ByteFile::Open(const std::string& path) {
  file_.reset(std::fopen(path.c_str(), "rb"));
  if (!file_) return false;
  buffer_.resize(kBufferSize);
  start_ = 0;
  length_ = 0;
  position_ = 0;
  return true;
}

bool ByteFile::Fill() {
  start_ = position_;
  length_ = 0;
  // Positions beyond what the platform's offset type holds lie past any real file's end.
  if (position_ > static_cast<std::uint64_t>(INT64_MAX)) return false;
  if (fseeko(file_.get(), static_cast<off_t>(position_), SEEK_SET) != 0) return false;
  length_ = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
  return length_ != 0;
}

std::size_t ByteFile::Read(std::uint8_t* out, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    if (position_ - start_ < length_) {
      const auto offset = static_cast<std::size_t>(position_ - start_);
      const std::size_t take = std::min(count - done, static_cast<std::size_t>(length_) - offset);
      std::memcpy(out + done, buffer_.data() + offset, take);
      done += take;
      position_ += take;
      continue;
    }
    if (count - done < buffer_.size()) {
      if (!Fill()) break;
      continue;
    }
    // A request of a window or more bypasses the window; the window is left empty.
    length_ = 0;
    if (position_ > static_cast<std::uint64_t>(INT64_MAX)) break;
    if (fseeko(file_.get(), static_cast<off_t>(position_), SEEK_SET) != 0) break;
    const std::size_t got = std::fread(out + done, 1, count - done, file_.get());
    done += got;
    position_ += got;
    if (got == 0) break;
  }
  return done;
}

}  // namespace rif

}  // namespace shapemeasure
