// pruning — whether an angle search builds the structures that let it skip points (the extreme
// finder's lists of the box search, the cells of directions of the rectangle search).
#pragma once

namespace shapemeasure {

// kWhenWorthIt: when the step and the point count make them pay (the tools' choice, told where
// each search decides). kAlways: whatever the step and the count, which the tests use to compare
// them with the one-pass loop on small sets. Either way the result is the same, bit for bit.
enum class Pruning { kWhenWorthIt, kAlways };

}  // namespace shapemeasure
