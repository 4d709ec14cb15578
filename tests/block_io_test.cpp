// The block reader and line writer of the binary mesh tools: records that straddle a block are
// handed out whole, the stream is never asked for more than the reader's length, the end shows in
// every kind of read, and the lines go out only when the room for one more is gone, on Close, or
// not at all once the output is lost.
#include "core/block_io.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "core/c_file.hpp"

namespace shapemeasure {

namespace {

// A temporary file holding the bytes, read from its start.
UniqueFile StreamOf(const std::string& bytes) {
  UniqueFile file(std::tmpfile());
  std::fwrite(bytes.data(), 1, bytes.size(), file.get());
  std::rewind(file.get());
  return file;
}

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t k = 0; k < size; ++k) bytes[k] = static_cast<char>(k * 7 % 251);
  return bytes;
}

TEST(BlockReader, HandsOutRecordsWholeAcrossBlocksUpToItsLength) {
  const std::string bytes = Pattern(3 * kBlockSize + 100);
  // A record size that no block size divides, so that records straddle every block's end; with
  // and without a length that stops short of the stream's end.
  for (const std::uint64_t length : {std::uint64_t{bytes.size()}, std::uint64_t{2 * kBlockSize + 3},
                                     std::numeric_limits<std::uint64_t>::max()}) {
    SCOPED_TRACE(length);
    const UniqueFile file = StreamOf(bytes);
    BlockReader reader(file.get(), length);
    const std::uint64_t available = std::min<std::uint64_t>(length, bytes.size());
    std::size_t offset = 0;
    for (const unsigned char* record; (record = reader.Take(13)) != nullptr; offset += 13)
      ASSERT_EQ(std::string(reinterpret_cast<const char*>(record), 13), bytes.substr(offset, 13));
    EXPECT_EQ(offset, available / 13 * 13);
    EXPECT_EQ(static_cast<std::uint64_t>(std::ftell(file.get())), available);
  }
}

TEST(BlockReader, ShowsTheEndInEveryKindOfRead) {
  const UniqueFile file = StreamOf("abcd");
  BlockReader reader(file.get());
  EXPECT_EQ(reader.Fill(kBlockSize), 4u);
  EXPECT_EQ(reader.Peek(), 'a');
  EXPECT_EQ(reader.Get(), 'a');
  EXPECT_TRUE(reader.Skip(1));
  EXPECT_EQ(reader.Take(3), nullptr);  // two bytes are left: they stay
  EXPECT_EQ(reader.Get(), 'c');
  EXPECT_FALSE(reader.Skip(2));
  EXPECT_EQ(reader.Peek(), EOF);
  EXPECT_EQ(reader.Get(), EOF);
}

// Writes `count` lines of `size` bytes each (the last a line feed).
void PutLines(LineWriter& writer, int count, std::size_t size) {
  for (int k = 0; k < count; ++k) {
    char* line = writer.Line();
    for (std::size_t b = 0; b + 1 < size; ++b) *line++ = static_cast<char>('a' + k % 26);
    *line++ = '\n';
    writer.Commit(line);
  }
}

TEST(LineWriter, WritesWhenTheRoomForALineIsGoneAndOnClose) {
  const UniqueFile file(std::tmpfile());
  constexpr std::size_t kLine = 100;
  LineWriter writer(file.get(), kLine);
  const int perBlock = static_cast<int>(kBlockSize / kLine);  // the lines that fill a buffer
  PutLines(writer, perBlock, kLine);
  EXPECT_EQ(std::ftell(file.get()), 0);  // all gathered, nothing written yet
  PutLines(writer, 1, kLine);
  EXPECT_EQ(std::ftell(file.get()), static_cast<long>(perBlock * kLine));
  EXPECT_TRUE(writer.Close({}));
  EXPECT_EQ(std::ftell(file.get()), static_cast<long>((perBlock + 1) * kLine));
  EXPECT_FALSE(writer.lost());
}

TEST(LineWriter, ReportsALostOutputAndPassesAFailureOn) {
  // A stream opened for reading takes no byte: every write sets its error flag.
  for (const bool failedFirst : {false, true}) {
    const UniqueFile output(std::fopen("/dev/null", "r"));
    ASSERT_NE(output, nullptr);
    LineWriter writer(output.get(), kBlockSize);  // every line goes out on the next
    PutLines(writer, 1, 10);
    const Status outcome = failedFirst ? Status(Failure(Fault::kBadVertex)) : Status();
    const Status closed = writer.Close(outcome);
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.failure().fault(), failedFirst ? Fault::kBadVertex : Fault::kWriteError);
  }
  const UniqueFile output(std::fopen("/dev/null", "r"));
  LineWriter writer(output.get(), kBlockSize);
  PutLines(writer, 2, 10);
  EXPECT_TRUE(writer.lost());
}

}  // namespace

}  // namespace shapemeasure
