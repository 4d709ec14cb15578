// c_file — a C stream that closes itself when its owner goes, for the readers that open the file
// they are given (a stream the caller hands in, standard input, is never put in one), and what is
// left of a stream that is a regular file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

#if __has_include(<sys/stat.h>)
#include <sys/stat.h>
#endif

namespace shapemeasure {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// The bytes a stream still holds from its position on, when it is a regular file; nothing for a
// pipe, a terminal or a stream in memory, or where the system cannot tell. The file may still grow
// while it is read, so this is what it holds now.
inline std::optional<std::uint64_t> RemainingBytes(std::FILE* stream) {
#if __has_include(<sys/stat.h>)
  const int descriptor = fileno(stream);
  struct stat status;
  if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
    return std::nullopt;
  const long position = std::ftell(stream);
  if (position < 0 || status.st_size < position) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size - position);
#else
  (void)stream;
  return std::nullopt;
#endif
}

}  // namespace shapemeasure
