#include "pointlist.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include "numtext.hpp"

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The longest piece: what one read into a 1024-byte line buffer takes, its terminating zero aside.
constexpr std::size_t kPieceLength = 1023;
// Input is read in blocks of this size; a piece cut by the end of a block moves to the front.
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

// At most how many pieces, and so points, the rest of the stream holds: a line of L bytes gives at
// most L / 1023 + 1 pieces. Found by reading ahead and rewinding, so 0 (no bound) for a stream
// that cannot tell its position, such as a pipe.
std::uint64_t PieceBound(std::FILE* stream, char* buffer) {
  const long start = std::ftell(stream);
  if (start < 0) return 0;
  std::uint64_t bytes = 0;
  std::uint64_t lineFeeds = 0;
  for (std::size_t got; (got = std::fread(buffer, 1, kBlockSize, stream)) != 0;) {
    bytes += got;
    const char* const end = buffer + got;
    for (const char* p = buffer;
         (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) !=
         nullptr;
         ++p)
      ++lineFeeds;
  }
  // The reading proper starts afresh from the same place and meets the same end or error.
  std::clearerr(stream);
  if (std::fseek(stream, start, SEEK_SET) != 0) return 0;
  return lineFeeds + bytes / kPieceLength + 1;
}

// Asks for large pages behind an array. The arrays of a big point file are written once, front to
// back, and with small pages the first touch of each page can cost more than parsing the values
// that fill it. Only advice: where the system has none to take, nothing changes.
void AdviseLargePages([[maybe_unused]] const std::vector<double>& array) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kLargePage = std::uintptr_t{1} << 21;
  const auto begin = reinterpret_cast<std::uintptr_t>(array.data());
  const auto end = reinterpret_cast<std::uintptr_t>(array.data() + array.capacity());
  const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t last = end & ~(kLargePage - 1);
  if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

// Moves an array into a block with room for `capacity` values, advised before the values are
// copied in, so that the copy already lands on large pages.
void Grow(std::vector<double>& array, std::size_t capacity) {
  std::vector<double> grown;
  grown.reserve(capacity);
  AdviseLargePages(grown);
  grown.insert(grown.end(), array.begin(), array.end());
  array.swap(grown);
}

// Gives every array of the list room for `count` points.
void Grow(PointList& list, std::size_t count) {
  Grow(list.x, count);
  Grow(list.y, count);
  if (list.dimension == 3) Grow(list.z, count);
}

// Sizes the arrays once for `bound` points, so that they are not copied, and their memory touched
// anew, each time they would outgrow their capacity. Capacity that stays unused is never touched.
// Only a hint: when the memory cannot be had, the arrays grow as the points come.
void Reserve(PointList& list, std::uint64_t bound) {
  if (bound == 0 || bound > list.x.max_size()) return;
  try {
    Grow(list, static_cast<std::size_t>(bound));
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
    const auto block = std::make_unique<char[]>(kBlockSize);
    char* const buffer = block.get();
    Reserve(list, PieceBound(stream, buffer));
    std::size_t begin = 0;  // the unread bytes are [begin, end) of the buffer
    std::size_t end = 0;
    bool streamEnded = false;
    bool readFailed = false;
    for (;;) {
      const char* const piece = buffer + begin;
      const std::size_t available = end - begin;
      const std::size_t limit = std::min(available, kPieceLength);
      std::size_t length;
      if (const void* lineFeed = std::memchr(piece, '\n', limit)) {
        length = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - piece) + 1;
      } else if (limit == kPieceLength) {
        length = kPieceLength;
      } else if (!streamEnded) {
        std::memmove(buffer, piece, available);
        begin = 0;
        end = available;
        const std::size_t wanted = kBlockSize - available;
        const std::size_t got = std::fread(buffer + end, 1, wanted, stream);
        end += got;
        if (got < wanted) {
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
      begin += length;
      if (!ScanPiece(piece, piece + length, dimension, value)) continue;
      // Doubling, as push_back would, but with the advice for each new block.
      if (list.x.size() == list.x.capacity())
        Grow(list, list.x.size() < 4096 ? 4096 : std::min(2 * list.x.size(), list.x.max_size()));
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
