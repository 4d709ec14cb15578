// The libFuzzer entry point of one target; FUZZ_TARGET names its function in fuzz_targets.hpp.
#include "fuzz_targets.hpp"

#ifndef FUZZ_TARGET
#error "FUZZ_TARGET must name the target function, such as FuzzRangeList"
#endif

using namespace shapemeasure;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FUZZ_TARGET(data, size);
  return 0;
}
