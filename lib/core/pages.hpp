// pages — memory for the tools' large arrays, taken from the system in whole pages.
//
// A process touching fresh memory pays the system once per page, at the first write to it, and on
// some machines (virtual ones above all) that fault costs far more than filling the page: ten
// microseconds and more, against about one for each page that a single request makes present. A
// tool reading a point file of 100,000 lines would spend more time on the faults of its arrays
// than on the numbers in them. So the arrays that can grow large come from here, by their size:
//
//   below kPresentArrayBytes   operator new, as std::allocator gives them: the heap's pages are
//                              mostly present already;
//   up to kLargeArrayBytes     a mapping of their own whose pages are all made present with one
//                              request when it is made;
//   from kLargeArrayBytes up   a mapping of their own on a large-page boundary, advised to use
//                              large pages: each large page written costs one fault, and pages
//                              never written cost nothing, so a capacity sized from a generous
//                              bound costs address space only.
//
// LargeArrayAllocator<T> is that choice as an allocator for std::vector;
// UninitialisedLargeArrayAllocator<T> is the same, except that the elements a vector adds without a
// value (resize(n)) are left as the block has them, so that resizing touches no page: the pages of
// a large block then cost nothing until they are written, and an array sized from a claim that the
// input never backs costs address space only. PresentBuffer is a block of bytes made present at
// once, for a buffer that is written through right away (the block a file is read into). All are
// zero-filled when they come from a mapping. Failure to map throws std::bad_alloc, as operator new
// does. Ownership is the container's: a block goes back to the system when it is freed.
//
// Advice only: where the system has no large pages, or makes no pages present on request, the
// memory is the same and only the cost differs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace shapemeasure {

namespace pages {

inline constexpr std::size_t kPresentArrayBytes = std::size_t{16} << 10;
// A large page costs no more to clear than the faults of the small pages an array of this size
// would otherwise touch.
inline constexpr std::size_t kLargeArrayBytes = std::size_t{256} << 10;

// Mappings of `bytes` (above 0), or nullptr when the system gives none.
void* MapPresent(std::size_t bytes);
void* MapLarge(std::size_t bytes);
// `bytes` as it was asked for.
void UnmapPresent(void* block, std::size_t bytes);
void UnmapLarge(void* block, std::size_t bytes);

}  // namespace pages

template <class T>
struct LargeArrayAllocator {
  using value_type = T;

  LargeArrayAllocator() = default;
  template <class U>
  constexpr LargeArrayAllocator(const LargeArrayAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = n * sizeof(T);
    if (bytes < pages::kPresentArrayBytes) return std::allocator<T>().allocate(n);
    void* const block =
        bytes < pages::kLargeArrayBytes ? pages::MapPresent(bytes) : pages::MapLarge(bytes);
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }

  void deallocate(T* block, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < pages::kPresentArrayBytes)
      std::allocator<T>().deallocate(block, n);
    else if (bytes < pages::kLargeArrayBytes)
      pages::UnmapPresent(block, bytes);
    else
      pages::UnmapLarge(block, bytes);
  }

  template <class U>
  bool operator==(const LargeArrayAllocator<U>&) const noexcept {
    return true;
  }
};

template <class T>
struct UninitialisedLargeArrayAllocator : LargeArrayAllocator<T> {
  UninitialisedLargeArrayAllocator() = default;
  template <class U>
  constexpr UninitialisedLargeArrayAllocator(const UninitialisedLargeArrayAllocator<U>&) noexcept {}

  template <class U>
  void construct(U* place) noexcept(std::is_nothrow_default_constructible_v<U>) {
    // Doing nothing for a trivial element, rather than a default-initialising new per element, lets
    // resizing skip the elements even in builds that check every placement new.
    if constexpr (!std::is_trivially_default_constructible_v<U>)
      ::new (static_cast<void*>(place)) U;
  }
  template <class U, class... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }
};

// Arrays from the pages as std::vector holds them: PageVector's elements are value-initialised as
// std::vector's are; ScratchVector leaves the elements it adds without a value as the block has
// them, as new T[n] does, for arrays that are written before they are read.
template <class T>
using PageVector = std::vector<T, LargeArrayAllocator<T>>;
template <class T>
using ScratchVector = std::vector<T, UninitialisedLargeArrayAllocator<T>>;

class PresentBuffer {
 public:
  explicit PresentBuffer(std::size_t bytes);
  ~PresentBuffer() { pages::UnmapPresent(data_, size_); }
  PresentBuffer(const PresentBuffer&) = delete;
  PresentBuffer& operator=(const PresentBuffer&) = delete;

  char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  char* data_;
  std::size_t size_;
};

}  // namespace shapemeasure
