#include "core/pages.hpp"

#include <cstdint>
#include <new>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#define PAGES_HAVE_MMAP 1
#endif

namespace shapemeasure {

namespace pages {
namespace {

constexpr std::size_t kLargePage = std::size_t{1} << 21;

// Whole large pages: a block that ends inside a large page could not have that one. 0 when the
// length does not fit.
std::size_t LargeLength(std::size_t bytes) {
  return bytes > SIZE_MAX - kLargePage ? 0 : (bytes + kLargePage - 1) & ~(kLargePage - 1);
}

}  // namespace

#ifdef PAGES_HAVE_MMAP

void* MapPresent(std::size_t bytes) {
  int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_POPULATE
  flags |= MAP_POPULATE;
#endif
  void* const block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

void UnmapPresent(void* block, std::size_t bytes) { munmap(block, bytes); }

void* MapLarge(std::size_t bytes) {
  const std::size_t length = LargeLength(bytes);
  if (length == 0 || length > SIZE_MAX - kLargePage) return nullptr;
  constexpr int kProtection = PROT_READ | PROT_WRITE, kFlags = MAP_PRIVATE | MAP_ANONYMOUS;
  // Recent systems place a mapping of whole large pages on a boundary by themselves.
  void* const whole = mmap(nullptr, length, kProtection, kFlags, -1, 0);
  if (whole == MAP_FAILED) return nullptr;
  std::uintptr_t aligned = reinterpret_cast<std::uintptr_t>(whole);
  if ((aligned & (kLargePage - 1)) != 0) {
    // Otherwise one large page more than needed, then the parts before the first boundary and
    // after the block are given back.
    munmap(whole, length);
    const std::size_t mapped = length + kLargePage;
    void* const start = mmap(nullptr, mapped, kProtection, kFlags, -1, 0);
    if (start == MAP_FAILED) return nullptr;
    const auto first = reinterpret_cast<std::uintptr_t>(start);
    aligned = (first + kLargePage - 1) & ~std::uintptr_t{kLargePage - 1};
    if (aligned > first) munmap(start, aligned - first);
    if (const std::uintptr_t tail = first + mapped - (aligned + length); tail > 0)
      munmap(reinterpret_cast<void*>(aligned + length), tail);
  }
  auto* const block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  madvise(block, length, MADV_HUGEPAGE);
#endif
  return block;
}

void UnmapLarge(void* block, std::size_t bytes) { munmap(block, LargeLength(bytes)); }

#else

void* MapPresent(std::size_t bytes) { return ::operator new(bytes, std::nothrow); }
void UnmapPresent(void* block, std::size_t) { ::operator delete(block); }
void* MapLarge(std::size_t bytes) {
  const std::size_t length = LargeLength(bytes);
  return length == 0 ? nullptr
                     : ::operator new (length, std::align_val_t{kLargePage}, std::nothrow);
}
void UnmapLarge(void* block, std::size_t) {
  ::operator delete (block, std::align_val_t{kLargePage});
}

#endif

}  // namespace pages

PresentBuffer::PresentBuffer(std::size_t bytes)
    : data_(static_cast<char*>(pages::MapPresent(bytes == 0 ? 1 : bytes))),
      size_(bytes == 0 ? 1 : bytes) {
  if (data_ == nullptr) throw std::bad_alloc();
}

}  // namespace shapemeasure
