// The label-image reader against the literal reader of reference/, which decodes one byte at a
// time: on files of every layout that libtiff writes, on damaged copies of them, and on random
// strips from the TIFF builder (valid, short, long and corrupt), both must report the same warnings
// in the same order and the same failure, or deliver the same image.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/image_outcome.hpp"
#include "image/rif.hpp"
#include "reference/literal_rif.hpp"
#include "support/libtiff_writer.hpp"
#include "support/run_tool.hpp"
#include "support/tiff_builder.hpp"

namespace shapemeasure {

namespace {

// Reads the file with both readers; returns the fast reader's outcome after checking they agree.
ImageOutcome ExpectSameAsLiteral(const std::string& file, const ImageRequest& request,
                                 const std::string& what) {
  TempFile temp(file);
  const ImageOutcome fast = ReadImageOutcome(ReadImageFile, temp.path(), request);
  const ImageOutcome literal = ReadImageOutcome(literal::ReadImageFile, temp.path(), request);
  EXPECT_EQ(fast.Log(), literal.Log()) << what;
  EXPECT_EQ(fast, literal) << what;
  return fast;
}

// 32-bit draws, so that arithmetic on them stays in 32 bits.
struct Random {
  std::mt19937 engine;
  std::uint32_t operator()() { return static_cast<std::uint32_t>(engine()); }
};

constexpr ImageRequest kPixels{.size = true, .bitsPerSample = true, .pixels = true};

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Damaged copies: the file cut short, and bytes overwritten where the strips lie (libtiff puts the
// strips before the directory).
std::vector<std::string> Damaged(const std::string& file, Random& random) {
  std::vector<std::string> copies;
  const std::size_t size = file.size();
  for (int i = 0; i < 4; ++i) copies.push_back(file.substr(0, 8 + random() % (size - 8)));
  const auto at = [&](std::size_t i) { return std::uint32_t{static_cast<unsigned char>(file[i])}; };
  const std::uint32_t directory = file[0] == 'I' ? at(4) | at(5) << 8 | at(6) << 16 | at(7) << 24
                                                 : at(7) | at(6) << 8 | at(5) << 16 | at(4) << 24;
  const std::size_t dataEnd = std::min<std::size_t>(size, directory);
  if (dataEnd <= 8) return copies;
  for (int i = 0; i < 8; ++i) {
    std::string copy = file;
    const int changes = 1 + static_cast<int>(random() % 3);
    for (int c = 0; c < changes; ++c)
      copy[8 + random() % (dataEnd - 8)] = static_cast<char>(random());
    copies.push_back(std::move(copy));
  }
  return copies;
}

TEST(ReaderAgreesWithLiteral, OnEveryLayoutLibtiffWritesAndOnDamagedCopies) {
  Random random{std::mt19937(20260101)};
  int files = 0;
  for (int compression : {COMPRESSION_NONE, COMPRESSION_PACKBITS, COMPRESSION_LZW}) {
    for (int bits : {1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16}) {
      for (int predictor : {1, 2}) {
        if (predictor == 2 && (compression != COMPRESSION_LZW || (bits != 8 && bits != 16)))
          continue;
        for (bool bigEndian : {false, true}) {
          for (int fillOrder : {1, 2}) {
            TiffLayout l{static_cast<std::uint16_t>(compression),
                         static_cast<std::uint16_t>(predictor),
                         static_cast<std::uint16_t>(fillOrder),
                         bigEndian,
                         static_cast<std::uint16_t>(bits),
                         1 + static_cast<std::uint32_t>(random() % 60),
                         1 + static_cast<std::uint32_t>(random() % 30),
                         0};
            l.rowsPerStrip = 1 + static_cast<std::uint32_t>(random() % (l.height + 2));
            // Runs, noise and long equal stretches, so that strings, runs and literals all occur.
            std::vector<std::uint16_t> samples(std::size_t{l.width} * l.height);
            const std::uint32_t mask = (1u << bits) - 1;
            for (std::size_t k = 0; k < samples.size(); ++k)
              samples[k] = static_cast<std::uint16_t>(
                  (random() % 4 == 0 ? random() : (k / 7) * 41 + (k / 97)) & mask);
            TempFile written("");
            ASSERT_TRUE(WriteWithLibtiff(written.path(), l, samples));
            const std::string file = FileBytes(written.path());
            const std::string what = "layout " + std::to_string(files);
            const ImageOutcome whole = ExpectSameAsLiteral(file, kPixels, what);
            EXPECT_TRUE(whole.ok()) << what << whole.Log();
            EXPECT_EQ(whole.samples, samples) << what;
            for (const std::string& copy : Damaged(file, random))
              ExpectSameAsLiteral(copy, kPixels, what + " damaged");
            ++files;
          }
        }
      }
    }
  }
  EXPECT_GT(files, 100);
}

TEST(ReaderAgreesWithLiteral, OnStripsLongerThanTheReadAhead) {
  // Noise barely compresses, so each single strip holds a few hundred KiB of raw bytes, read in
  // several blocks; cut copies end inside the strip, where a block comes up short.
  Random random{std::mt19937(99)};
  for (int compression : {COMPRESSION_NONE, COMPRESSION_PACKBITS, COMPRESSION_LZW}) {
    for (int fillOrder : {1, 2}) {
      const TiffLayout l{static_cast<std::uint16_t>(compression),
                         1,
                         static_cast<std::uint16_t>(fillOrder),
                         false,
                         16,
                         640,
                         250,
                         250};
      std::vector<std::uint16_t> samples(std::size_t{l.width} * l.height);
      for (auto& sample : samples)
        sample = static_cast<std::uint16_t>(random() % 3 == 0 ? 7 : random());
      TempFile written("");
      ASSERT_TRUE(WriteWithLibtiff(written.path(), l, samples));
      const std::string file = FileBytes(written.path());
      ASSERT_GT(file.size(), std::size_t{200000});
      const std::string what = "compression " + std::to_string(compression);
      EXPECT_EQ(ExpectSameAsLiteral(file, kPixels, what).samples, samples) << what;
      for (const std::string& copy : Damaged(file, random))
        ExpectSameAsLiteral(copy, kPixels, what + " damaged");
    }
  }
}

// A PackBits strip of about `need` decoded bytes: literals, runs and no-op headers at random.
std::string RandomPackBits(std::size_t need, Random& random) {
  std::string strip;
  std::size_t delivered = 0;
  while (delivered < need) {
    const unsigned kind = random() % 8;
    if (kind == 0) {
      strip += static_cast<char>(0x80);
    } else if (kind < 4) {
      const unsigned count = 1 + random() % 40;
      strip += static_cast<char>(count - 1);
      for (unsigned i = 0; i < count; ++i) strip += static_cast<char>(random());
      delivered += count;
    } else {
      const unsigned count = 2 + random() % 127;
      strip += static_cast<char>(257 - count);
      strip += static_cast<char>(random());
      delivered += count;
    }
  }
  return strip;
}

// An LZW strip of `codes` codes, nearly all valid: known codes, the code being defined, literals
// and clears, closed by an end code of the current or the narrower width, or by none.
std::string RandomLzw(std::size_t codes, Random& random) {
  LzwCodes out;
  bool afterClear = true;
  std::uint32_t next = 258;
  if (random() % 2) out.Put(256);
  for (std::size_t i = 0; i < codes; ++i) {
    std::uint32_t code;
    const unsigned kind = random() % 100;
    if (afterClear || kind < 30) {
      code = random() % 256;
    } else if (kind < 32 || next == 4096) {
      code = 256;
    } else if (kind < 33) {
      code = next + 1 + random() % 3;  // a bad code
    } else {
      code = 258 + random() % (next - 257);  // up to the code being defined
    }
    out.Put(code);
    if (code == 256) {
      afterClear = true;
    } else if (afterClear) {
      afterClear = false;
      next = 258;
    } else if (code <= next) {
      ++next;
    }
  }
  switch (random() % 4) {
    case 0:
      break;
    case 1:
      out.PutWidth(257, out.Width() - 1);
      break;
    default:
      out.Put(257);
  }
  std::string bytes = out.Bytes();
  if (random() % 4 == 0) bytes += static_cast<char>(random());
  return bytes;
}

// Files of the kinds that only the reader takes: the literal reader refuses each with the message
// that named the file's kind before, and the reader delivers the samples of the same picture as one
// uncompressed strip, which both readers take.
TEST(ReaderAgreesWithLiteral, WhereTheLiteralReaderRefusesTheNewKinds) {
  const struct {
    TiffLayout layout;
    const char* literalMessage;
  } kinds[] = {
      {{COMPRESSION_ADOBE_DEFLATE, 2, 1, false, 16, 21, 13, 4},
       "unknown image compression method."},
      {{COMPRESSION_LZW, 1, 1, true, 8, 21, 13, 0, 16, 16}, "missing strip offset."},
      {{COMPRESSION_NONE, 1, 1, false, 8, 21, 13, 13, 0, 0, true}, "bad magic number."},
  };
  for (const auto& [layout, literalMessage] : kinds) {
    std::vector<std::uint16_t> samples;
    for (std::uint32_t k = 0; k < layout.width * layout.height; ++k)
      samples.push_back(static_cast<std::uint16_t>((k * 7919 % 251) & ((1u << layout.bits) - 1)));
    TempFile file(""), plain("");
    ASSERT_TRUE(WriteWithLibtiff(file.path(), layout, samples));
    const TiffLayout one{COMPRESSION_NONE, 1, 1, false, layout.bits, layout.width, layout.height,
                         layout.height};
    ASSERT_TRUE(WriteWithLibtiff(plain.path(), one, samples));
    const ImageOutcome literal = ReadImageOutcome(literal::ReadImageFile, file.path(), kPixels);
    EXPECT_EQ(literal.Log(), file.path() + " : " + literalMessage + "\n");
    const ImageOutcome reading = ReadImageOutcome(ReadImageFile, file.path(), kPixels);
    const ImageOutcome expected = ReadImageOutcome(literal::ReadImageFile, plain.path(), kPixels);
    ASSERT_TRUE(expected.ok()) << expected.failure;
    EXPECT_EQ(reading.Log(), "");
    EXPECT_EQ(reading.samples, expected.samples);
  }
}

TEST(ReaderAgreesWithLiteral, OnRandomStripsOfEveryCompression) {
  Random random{std::mt19937(7)};
  int delivered = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::uint32_t compression = std::vector<std::uint32_t>{1, 5, 32773}[random() % 3];
    const auto bits = 1 + static_cast<std::uint32_t>(random() % 16);
    const auto width = 1 + static_cast<std::uint32_t>(random() % 40);
    const auto height = 1 + static_cast<std::uint32_t>(random() % 12);
    const auto rowsPerStrip = 1 + static_cast<std::uint32_t>(random() % (height + 1));
    const bool bigEndian = random() % 2;
    const std::size_t rowBytes = (std::size_t{width} * bits + 7) / 8;
    std::vector<std::string> strips;
    for (std::uint32_t first = 0; first < height; first += rowsPerStrip) {
      std::size_t need = std::min(rowsPerStrip, height - first) * rowBytes;
      // Mostly the right amount, sometimes a little less or more.
      const unsigned skew = random() % 10;
      if (skew == 0 && need > 1) need -= 1 + random() % (need / 2);
      if (skew == 1) need += 1 + random() % 8;
      std::string strip;
      if (compression == 1) {
        for (std::size_t k = 0; k < need; ++k) strip += static_cast<char>(random());
      } else if (compression == 32773) {
        strip = RandomPackBits(need, random);
      } else {
        // Strings grow as the table fills, so a third as many codes as bytes is about right.
        strip = RandomLzw(need / 3 + 1 + random() % 8, random);
      }
      if (random() % 20 == 0 && !strip.empty()) strip[random() % strip.size()] ^= 0x10;
      strips.push_back(std::move(strip));
    }
    TiffBuilder tiff =
        StripImage(width, height, bits, strips, compression, rowsPerStrip, bigEndian);
    if (random() % 3 == 0) tiff.Short(266, 2);
    if (random() % 3 == 0) tiff.Short(317, 2);
    std::string file = tiff.Build();
    // Now and then the file ends early, inside the strips or the directory.
    if (random() % 10 == 0) file.resize(8 + random() % (file.size() - 8));
    ImageRequest request = kPixels;
    if (random() % 10 == 0) request = {.size = random() % 2 == 0, .pixels = true};
    if (ExpectSameAsLiteral(file, request, "case " + std::to_string(i)).ok()) ++delivered;
  }
  // Enough of the cases come through whole to compare samples, and enough fail.
  EXPECT_GT(delivered, 300);
  EXPECT_LT(delivered, 2700);
}

}  // namespace

}  // namespace shapemeasure
