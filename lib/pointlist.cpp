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
// Older C library headers lack the request that Linux has known since 6.1.
#if defined(__linux__) && !defined(MADV_COLLAPSE)
#define MADV_COLLAPSE 25
#endif
#endif
#if __has_include(<sys/stat.h>)
#include <sys/stat.h>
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

constexpr std::uintptr_t kLargePage = std::uintptr_t{1} << 21;
constexpr std::uintptr_t kSmallPage = 4096;

// The large pages an array can be given: those it fills but for less than a small page at either
// end, a part that shares the array's own first or last small page (the allocator's bookkeeping
// or slack), so that a block sized by LargePageCapacity has every one of its large pages.
struct LargePages {
  std::uintptr_t first = 0, last = 0;  // [first, last), both on large-page boundaries
  bool headShared = false;             // the first one begins before the first value
};

LargePages LargePagesOf(const std::vector<double>& array) {
  const auto begin = reinterpret_cast<std::uintptr_t>(array.data());
  const auto end = reinterpret_cast<std::uintptr_t>(array.data() + array.capacity());
  LargePages pages;
  pages.first = begin & ~(kLargePage - 1);
  if (begin - pages.first >= kSmallPage) pages.first += kLargePage;
  pages.last = (end + kSmallPage - 1) & ~(kLargePage - 1);
  if (pages.last < pages.first) pages.last = pages.first;
  pages.headShared = pages.first < begin && pages.first < pages.last;
  return pages;
}

// Asks for large pages behind an array. The arrays of a big point file are written once, front to
// back, and with small pages the first touch of each page costs more than parsing the values that
// fill it. Only advice: where the system has none to take, nothing changes.
void AdviseLargePages([[maybe_unused]] const std::vector<double>& array) {
#ifdef MADV_HUGEPAGE
  const LargePages pages = LargePagesOf(array);
  if (pages.first < pages.last)
    madvise(reinterpret_cast<void*>(pages.first), pages.last - pages.first, MADV_HUGEPAGE);
#endif
}

// The first large page of an array usually begins with the allocator's bookkeeping, written when
// the block was taken and so before the advice: the system has already given that page its small
// pages, and every value written there would take one more. Once the array is sure to use a good
// part of it, the system is asked to gather it into a large page, the values in it kept.
constexpr std::size_t kGatherAfter = 4096;  // values: 8 small pages

void GatherFirstLargePage([[maybe_unused]] const std::vector<double>& array) {
#ifdef MADV_COLLAPSE
  const LargePages pages = LargePagesOf(array);
  if (pages.headShared) madvise(reinterpret_cast<void*>(pages.first), kLargePage, MADV_COLLAPSE);
#endif
}

// Makes the pages behind values [from, to) of an array's capacity present with one request to the
// system, instead of a fault at the first write to each page. Only advice, like the others.
void MakePresent([[maybe_unused]] const std::vector<double>& array,
                 [[maybe_unused]] std::size_t from, [[maybe_unused]] std::size_t to) {
#ifdef MADV_POPULATE_WRITE
  if (from >= to) return;
  const auto first = reinterpret_cast<std::uintptr_t>(array.data() + from) & ~(kSmallPage - 1);
  const auto last = reinterpret_cast<std::uintptr_t>(array.data() + to);
  madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#endif
}

// Where an array begins away from a large-page boundary (a block the allocator cut from a larger
// one, or a small one), the values before its first large page land on small pages. Those are made
// present in batches ahead of the next value, never past the large page that holds it. Gives the
// count of values up to which the pages are then present.
constexpr std::size_t kPresentBatch = 64 * kSmallPage / sizeof(double);

std::size_t MakePresentAhead(const std::vector<double>& array) {
  const std::size_t size = array.size();
  const LargePages pages = LargePagesOf(array);
  const auto begin = reinterpret_cast<std::uintptr_t>(array.data());
  const std::size_t head = pages.first > begin ? (pages.first - begin) / sizeof(double) : 0;
  if (size >= std::min(head, array.capacity())) return SIZE_MAX;
  const std::size_t to = std::min({size + kPresentBatch, head, array.capacity()});
  MakePresent(array, size, to);
  return to;
}

// A capacity of at least `count` values whose block can start on a large page. A block of a whole
// number of large pages is placed on a large-page boundary, and the allocator keeps its bookkeeping
// in a few bytes ahead of the values; asking for a little less than whole large pages lets the
// block come out whole. Small arrays keep their size: a large page for them costs more to clear
// than the few small pages they touch.
std::size_t LargePageCapacity(std::size_t count) {
  constexpr std::size_t kValues = kLargePage / sizeof(double);
  constexpr std::size_t kBookkeeping = 32 / sizeof(double);
  if (count < kValues / 2 || count > SIZE_MAX - kValues) return count;
  return (count + kBookkeeping + kValues - 1) / kValues * kValues - kBookkeeping;
}

// Moves an array into a block with room for `capacity` values, advised before the values are
// copied in, so that the copy already lands on large pages.
void Grow(std::vector<double>& array, std::size_t capacity) {
  std::vector<double> grown;
  grown.reserve(std::min(LargePageCapacity(capacity), grown.max_size()));
  AdviseLargePages(grown);
  if (array.size() >= kGatherAfter) GatherFirstLargePage(grown);
  MakePresent(grown, 0, array.size());
  grown.insert(grown.end(), array.begin(), array.end());
  array.swap(grown);
}

// Calls f with each coordinate array the list uses: z only in 3D.
template <class F>
void ForEachArray(PointList& list, F&& f) {
  f(list.x);
  f(list.y);
  if (list.dimension == 3) f(list.z);
}

// Gives every array of the list room for `count` points.
void Grow(PointList& list, std::size_t count) {
  ForEachArray(list, [count](std::vector<double>& array) { Grow(array, count); });
}

// Sizes the arrays once for `bound` points, so that they are not copied, and their memory touched
// anew, each time they would outgrow their capacity. Capacity that stays unused is never written.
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
    // The byte past the data is a zero, which ends a plain line's blanks and fields.
    const auto block = std::make_unique<char[]>(kBlockSize + 1);
    char* const buffer = block.get();
    Reserve(list, PointBound(stream, dimension));
    std::size_t presentUntil = 0;  // values whose pages MakePresentAhead made present
    std::size_t begin = 0;         // the unread bytes are [begin, end) of the buffer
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
          const std::size_t wanted = kBlockSize - available;
          const std::size_t got = std::fread(buffer + end, 1, wanted, stream);
          end += got;
          buffer[end] = '\0';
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
        point = ScanPiece(piece, piece + length, dimension, value);
      }
      begin += length;
      if (!point) continue;
      // Doubling, as push_back would, but with the advice for each new block.
      if (list.x.size() == list.x.capacity()) {
        Grow(list, list.x.size() < 4096 ? 4096 : std::min(2 * list.x.size(), list.x.max_size()));
        presentUntil = list.x.size();
      }
      // The arrays grow in step, so x speaks for all three.
      if (list.x.size() == presentUntil) {
        presentUntil = MakePresentAhead(list.x);
        MakePresentAhead(list.y);
        if (dimension == 3) MakePresentAhead(list.z);
      }
      if (list.x.size() == kGatherAfter)
        ForEachArray(list, [](const std::vector<double>& array) { GatherFirstLargePage(array); });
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
