// fuzz_io — arbitrary bytes as the kinds of input the parsers take (a read-only stream, a file
// with a path), and a growing text as an output stream.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_targets.hpp"

namespace shapemeasure {

// The bytes as a stream of exactly those bytes. They are copied first, so the stream reads from a
// buffer of exactly their size and any read past it is caught by the address checks.
class InputStream {
 public:
  InputStream(const std::uint8_t* data, std::size_t size) : bytes_(data, data + size) {
    // A memory stream of no bytes is refused by some C libraries; an empty device is the same
    // input.
    stream_ = size == 0 ? std::fopen("/dev/null", "rb") : fmemopen(bytes_.data(), size, "rb");
    CheckFuzzProperty(stream_ != nullptr, "the input stream can be opened");
  }
  ~InputStream() { std::fclose(stream_); }
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;

  std::FILE* get() const { return stream_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::FILE* stream_ = nullptr;
};

// An output stream whose bytes can be read once it is closed.
class OutputText {
 public:
  OutputText() {
    stream_ = open_memstream(&buffer_, &size_);
    CheckFuzzProperty(stream_ != nullptr, "the output stream can be opened");
  }
  ~OutputText() {
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(buffer_);
  }
  OutputText(const OutputText&) = delete;
  OutputText& operator=(const OutputText&) = delete;

  std::FILE* get() const { return stream_; }

  // Closes the stream and returns everything written to it.
  std::string_view Close() {
    std::fclose(stream_);
    stream_ = nullptr;
    return {buffer_, size_};
  }

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* stream_ = nullptr;
};

// The bytes as the content of a file with a path, the same file for every input of this process,
// kept in memory where the machine offers a memory file system.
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

  // Replaces the file's content; returns its path.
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

}  // namespace shapemeasure
