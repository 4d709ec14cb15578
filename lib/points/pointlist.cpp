#include "points/pointlist.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "core/c_file.hpp"
#include "core/numtext.hpp"
#include "core/pages.hpp"
#include "core/text_chars.hpp"

namespace shapemeasure {

namespace {

// The longest piece: what one read into a 1024-byte line buffer takes, its terminating zero aside.
constexpr std::size_t kPieceLength = 1023;
// Input is read in blocks of this size, after the piece cut by the end of the previous block (less
// than a piece long), which moves to the front. A whole number of the stream's own buffers, so
// that the stream reads a block straight into ours, with one call to the system.
constexpr std::size_t kBlockSize = std::size_t{1} << 16;

// The input, read in blocks and handed out in the pieces of the contract: up to and including a
// line feed, kPieceLength bytes of a longer line, or what is left before the end of the input.
// The caller cuts what pieces it can from the unread text itself (TakeCut), and takes the others
// from Next().
class PieceReader {
 public:
  // The block is made present at once; std::bad_alloc when the memory cannot be had. It holds a
  // zero past the unread bytes, the first of the kShortDecimalPadding bytes ScanShortDecimal may
  // read there.
  explicit PieceReader(std::FILE* stream)
      : stream_(stream), block_(kPieceLength + kBlockSize + kShortDecimalPadding) {
    block_.data()[0] = '\0';
  }

  // Calls cut(unread) with the bytes read and not yet handed out, and hands out as a piece the
  // length it gives, until it gives 0. The byte past the unread bytes is a zero, which is neither
  // a blank, a line feed nor a digit, so a scan of a line stops there without a bound of its own.
  // Inside a line longer than a piece, cut is not called: it would follow the line to the end of
  // the block for each of its pieces; only its first call, at the start of such a line, reads
  // the line as far as the end of the block.
  template <class Cut>
  void TakeCut(Cut&& cut) {
    if (noLineFeed_ >= begin_ + kPieceLength) return;
    const char* const block = block_.data();
    const std::size_t end = end_;
    std::size_t begin = begin_;
    for (;;) {
      const std::size_t length = cut(std::string_view(block + begin, end - begin));
      if (length == 0) break;
      begin += length;
    }
    begin_ = begin;
  }

  // The next piece; empty at the end of the input. A read error ends the input like its end, and
  // loses the piece it interrupted, as it makes a line read fail.
  std::string_view Next() {
    for (;;) {
      const std::string_view unread(block_.data() + begin_, end_ - begin_);
      const std::size_t limit = std::min(unread.size(), kPieceLength);
      if (noLineFeed_ < begin_ + limit) FindLineFeed();
      std::size_t length;
      if (noLineFeed_ < begin_ + limit) {
        length = noLineFeed_ - begin_ + 1;  // the line feed ends the piece
      } else if (limit == kPieceLength) {
        length = kPieceLength;
      } else if (!ended_) {
        Refill();
        continue;
      } else {
        length = failed_ ? 0 : unread.size();  // the last piece has no line feed
      }
      begin_ += length;
      return unread.substr(0, length);
    }
  }

 private:
  // Moves noLineFeed_ to the next line feed of the block, or to its end when it holds none: the
  // block is searched once however many pieces a long line takes.
  void FindLineFeed() {
    const std::size_t from = std::max(noLineFeed_, begin_);
    const void* const lineFeed = std::memchr(block_.data() + from, '\n', end_ - from);
    noLineFeed_ =
        lineFeed == nullptr
            ? end_
            : static_cast<std::size_t>(static_cast<const char*>(lineFeed) - block_.data());
  }

  void Refill() {
    char* const buffer = block_.data();
    const std::size_t kept = end_ - begin_;
    std::memmove(buffer, buffer + begin_, kept);
    noLineFeed_ -= std::min(noLineFeed_, begin_);
    begin_ = 0;
    const std::size_t got = std::fread(buffer + kept, 1, kBlockSize, stream_);
    end_ = kept + got;
    buffer[end_] = '\0';
    if (got < kBlockSize) {
      ended_ = true;
      failed_ = std::ferror(stream_) != 0;
    }
  }

  std::FILE* stream_;
  PresentBuffer block_;
  std::size_t begin_ = 0;  // the unread bytes are [begin_, end_) of the block
  std::size_t end_ = 0;
  // No line feed is in [begin_, noLineFeed_); at noLineFeed_ is the next one once it was searched
  // for (or the end of the block, when it holds none).
  std::size_t noLineFeed_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

// The C library's own scan of a piece, for the texts the fast scan leaves to it.
int ScanWithLibrary(std::string_view piece, int dimension, double (&value)[4]) {
  char line[kPieceLength + 1];
  std::memcpy(line, piece.data(), piece.size());
  line[piece.size()] = '\0';
  if (dimension == 3)
    return std::sscanf(line, "%lf %lf %lf %lf", &value[0], &value[1], &value[2], &value[3]);
  return std::sscanf(line, "%lf %lf %lf", &value[0], &value[1], &value[2]);
}

// Whether the piece is a point: the scan converts exactly `dimension` values, the first of them
// stored in value. A zero byte ends what the scan sees, as it ends a C string; that needs no search
// here, since no field takes a zero byte in or skips it as a blank, and the copy handed to the C
// library ends at it. A value out of range is converted, so it counts; only a point needs the C
// library for it, and a piece that is no point (a run of digits as long as a line) costs no scan.
bool ScanPiece(std::string_view piece, int dimension, double (&value)[4]) {
  const char* p = piece.data();
  const char* const end = p + piece.size();
  bool outOfRange = false;
  for (int k = 0; k < dimension; ++k) {
    const ScannedField field = ScanField(p, end);
    if (field.kind == Field::kNoValue) return false;
    if (field.kind == Field::kUnsure) return ScanWithLibrary(piece, dimension, value) == dimension;
    outOfRange = outOfRange || field.kind == Field::kOutOfRange;
    value[k] = field.value;
    p = field.end;
  }
  // The format asks for one value more: a piece whose next field converts is no point.
  switch (FieldStart(p, end)) {
    case Field::kNoValue:
      return !outOfRange || ScanWithLibrary(piece, dimension, value) == dimension;
    case Field::kValue:
      return false;
    case Field::kUnsure:
    case Field::kOutOfRange:
      break;
  }
  return ScanWithLibrary(piece, dimension, value) == dimension;
}

// The common line in one pass, finding its end while reading its fields: up to `dimension`
// numbers of the short form, separated by blanks, then blanks and a line feed. Gives the length of
// the piece, the line feed included, and whether it is a point; 0 for any other text, which the
// full scan then judges. A line feed past the piece length means the line is cut before it, so
// that too is left to the full scan. The text must end in a zero byte, which is neither a blank,
// a line feed nor a digit.
std::size_t ScanPlainLine(std::string_view unread, int dimension, double (&value)[4], bool& point) {
  const char* const piece = unread.data();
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
  const std::optional<std::uint64_t> bytes = RemainingBytes(stream);
  if (!bytes) return 0;
  return *bytes / static_cast<std::uint64_t>(2 * dimension - 1) + 1;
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
// Only a hint: when the memory cannot be had, the arrays grow as the points come. Then every
// array gives back what it got, the capacity with the elements (assigning an empty list would
// keep it): an array left holding its share would leave the others less room to grow than the
// points need, and a tool would fail under a memory limit that reading without the hint passes.
void Reserve(PointList& list, std::uint64_t bound) {
  if (bound == 0 || bound > list.x.max_size()) return;
  try {
    const auto count = static_cast<std::size_t>(bound);
    ForEachArray(list, [count](CoordinateArray& array) { array.reserve(count); });
  } catch (const std::bad_alloc&) {
    ForEachArray(list, [](CoordinateArray& array) { CoordinateArray().swap(array); });
  }
}

}  // namespace

Result<PointList> ReadPointList(std::FILE* stream, int dimension) {
  PointList list;
  list.dimension = dimension;
  double value[4];
  try {
    PieceReader pieces(stream);
    Reserve(list, PointBound(stream, dimension));
    const auto add = [&list, &value, dimension] {
      list.x.push_back(value[0]);
      list.y.push_back(value[1]);
      if (dimension == 3) list.z.push_back(value[2]);
    };
    for (;;) {
      pieces.TakeCut([&](std::string_view unread) {
        bool point = false;
        const std::size_t length = ScanPlainLine(unread, dimension, value, point);
        if (point) add();
        return length;
      });
      const std::string_view piece = pieces.Next();
      if (piece.empty()) break;
      if (ScanPiece(piece, dimension, value)) add();
    }
  } catch (const std::bad_alloc&) {
    return Failure(Fault::kMemoryAllocation);
  }
  return list;
}

Result<PointList> ReadPointList(const char* fileArgument, int dimension) {
  if (fileArgument[0] == '-') return ReadPointList(stdin, dimension);
  const UniqueFile file(std::fopen(fileArgument, "r"));
  if (!file) return Failure(Fault::kFileNotFound);
  return ReadPointList(file.get(), dimension);
}

}  // namespace shapemeasure
