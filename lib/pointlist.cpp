#include "pointlist.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#if __has_include(<sys/stat.h>)
#include <sys/stat.h>
#endif

#include "numtext.hpp"
#include "pages.hpp"

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The longest piece: what one read into a 1024-byte line buffer takes, its terminating zero aside.
constexpr std::size_t kPieceLength = 1023;
// Input is read in blocks of this size, after the piece cut by the end of the previous block (less
// than a piece long), which moves to the front. A whole number of the stream's own buffers, so
// that the stream reads a block straight into ours, with one call to the system.
constexpr std::size_t kBlockSize = std::size_t{1} << 16;

// The C library's own scan of a piece, for the texts the fast scan leaves to it.
int ScanWithLibrary(const char* begin, const char* end, int dimension, double (&value)[4]) {
  char line[kPieceLength + 1];
  const auto length = static_cast<std::size_t>(end - begin);
  std::memcpy(line, begin, length);
  line[length] = '\0';
  if (dimension == 3)
    return std::sscanf(line, "%lf %lf %lf %lf", &value[0], &value[1], &value[2], &value[3]);
  return std::sscanf(line, "%lf %lf %lf", &value[0], &value[1], &value[2]);
}

// Whether the piece is a point: the scan converts exactly `dimension` values, the first of them
// stored in value. A zero byte ends what the scan sees, as it ends a C string; that needs no search
// here, since no field takes a zero byte in or skips it as a blank, and the copy handed to the C
// library ends at it.
bool ScanPiece(const char* begin, const char* end, int dimension, double (&value)[4]) {
  const char* p = begin;
  for (int k = 0; k < dimension; ++k) {
    const ScannedField field = ScanField(p, end);
    if (field.kind == Field::kNoValue) return false;
    if (field.kind == Field::kUnsure)
      return ScanWithLibrary(begin, end, dimension, value) == dimension;
    value[k] = field.value;
    p = field.end;
  }
  // The format asks for one value more: a piece whose next field converts is no point.
  switch (FieldStart(p, end)) {
    case Field::kNoValue:
      return true;
    case Field::kValue:
      return false;
    case Field::kUnsure:
      break;
  }
  return ScanWithLibrary(begin, end, dimension, value) == dimension;
}

// The blanks of the scan other than the line feed, which ends a piece.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The common line in one pass, finding its end while reading its fields: up to `dimension`
// numbers of the short form, separated by blanks, then blanks and a line feed. Gives the length of
// the piece, the line feed included, and whether it is a point; 0 for any other text, which the
// full scan then judges. A line feed past the piece length means the line is cut before it, so
// that too is left to the full scan. The text must end in a zero byte, which is neither a blank,
// a line feed nor a digit.
std::size_t ScanPlainLine(const char* piece, int dimension, double (&value)[4], bool& point) {
  const char* p = piece;
  int count = 0;
  for (;;) {
    while (IsBlank(*p)) ++p;
    if (*p == '\n' || count == dimension) break;
    const ScannedField field = ScanShortDecimal(p);
    if (field.kind != Field::kValue) return 0;
    value[count++] = field.value;
    p = field.end;
  }
  if (*p != '\n') return 0;
  const auto length = static_cast<std::size_t>(p - piece) + 1;
  if (length > kPieceLength) return 0;
  // Fewer values and the line feed: the scan meets the end of the text before the last field.
  point = count == dimension;
  return length;
}

// At most how many points the rest of a regular file holds, from its size alone: a point takes at
// least 2 * dimension - 1 bytes, a digit for each value and, between two values, a byte that is no
// digit. 0 (no bound) for a stream that is no file of known size, such as a pipe or a stream in
// memory. The file can still grow while it is read, so this is only a hint.
std::uint64_t PointBound(std::FILE* stream, int dimension) {
#if __has_include(<sys/stat.h>)
  const int descriptor = fileno(stream);
  struct stat status;
  if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  const long start = std::ftell(stream);
  if (start < 0 || status.st_size < start) return 0;
  const auto bytes = static_cast<std::uint64_t>(status.st_size - start);
  return bytes / static_cast<std::uint64_t>(2 * dimension - 1) + 1;
#else
  (void)stream;
  (void)dimension;
  return 0;
#endif
}

// Calls f with each coordinate array the list uses: z only in 3D.
template <class F>
void ForEachArray(PointList& list, F&& f) {
  f(list.x);
  f(list.y);
  if (list.dimension == 3) f(list.z);
}

// Sizes the arrays once for `bound` points, so that they are not copied, and their memory touched
// anew, each time they would outgrow their capacity. Capacity that stays unused costs address
// space only, or, below the large arrays' size, pages made present in one request (pages.hpp).
// Only a hint: when the memory cannot be had, the arrays grow as the points come.
void Reserve(PointList& list, std::uint64_t bound) {
  if (bound == 0 || bound > list.x.max_size()) return;
  try {
    const auto count = static_cast<std::size_t>(bound);
    ForEachArray(list, [count](CoordinateArray& array) { array.reserve(count); });
  } catch (const std::bad_alloc&) {
    list.x = {};
    list.y = {};
    list.z = {};
  }
}

}  // namespace

Result<PointList> ReadPointList(std::FILE* stream, int dimension) {
  PointList list;
  list.dimension = dimension;
  double value[4];
  try {
    // The byte past the data is a zero, which ends a plain line's blanks and fields.
    const PresentBuffer block(kPieceLength + kBlockSize + 1);
    char* const buffer = block.data();
    Reserve(list, PointBound(stream, dimension));
    std::size_t begin = 0;  // the unread bytes are [begin, end) of the buffer
    std::size_t end = 0;
    buffer[end] = '\0';
    bool streamEnded = false;
    bool readFailed = false;
    for (;;) {
      const char* const piece = buffer + begin;
      bool point = false;
      std::size_t length = ScanPlainLine(piece, dimension, value, point);
      if (length == 0) {
        const std::size_t available = end - begin;
        const std::size_t limit = std::min(available, kPieceLength);
        if (const void* lineFeed = std::memchr(piece, '\n', limit)) {
          length = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - piece) + 1;
        } else if (limit == kPieceLength) {
          length = kPieceLength;
        } else if (!streamEnded) {
          std::memmove(buffer, piece, available);
          begin = 0;
          end = available;
          const std::size_t got = std::fread(buffer + end, 1, kBlockSize, stream);
          end += got;
          buffer[end] = '\0';
          if (got < kBlockSize) {
            streamEnded = true;
            readFailed = std::ferror(stream) != 0;
          }
          continue;
        } else {
          // The last piece has no line feed. A read error loses the piece it interrupted, as it
          // makes a line read fail.
          if (available == 0 || readFailed) break;
          length = available;
        }
        point = ScanPiece(piece, piece + length, dimension, value);
      }
      begin += length;
      if (!point) continue;
      list.x.push_back(value[0]);
      list.y.push_back(value[1]);
      if (dimension == 3) list.z.push_back(value[2]);
    }
  } catch (const std::bad_alloc&) {
    return Failure{"memory allocation error.\n"};
  }
  return list;
}

Result<PointList> ReadPointList(const char* fileArgument, int dimension) {
  if (fileArgument[0] == '-') return ReadPointList(stdin, dimension);
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileArgument, "r"));
  if (!file) return Failure{"file not found.\n"};
  return ReadPointList(file.get(), dimension);
}
