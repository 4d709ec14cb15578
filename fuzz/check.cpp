/*
 * Returns silently when a property holds; otherwise names it on standard error before aborting.
 */
#include <cstdio>
#include <cstdlib>

#include "fuzz_targets.hpp"

namespace shapemeasure {

void CheckFuzzProperty(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

}  // namespace shapemeasure
