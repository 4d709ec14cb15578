#!/bin/sh
# Writes the bundled point files. Run from the repository root; the outputs are checked in.
set -eu
# A 6 x 3 x 1.5 block of points on a grid, turned about z by 30 degrees and about x by 20 degrees.
awk 'BEGIN {
  print "# a 6 x 3 x 1.5 block, turned 30 degrees about z and 20 degrees about x"
  c1 = cos(30 * atan2(0, -1) / 180); s1 = sin(30 * atan2(0, -1) / 180)
  c2 = cos(20 * atan2(0, -1) / 180); s2 = sin(20 * atan2(0, -1) / 180)
  for (i = 0; i <= 4; i++) for (j = 0; j <= 2; j++) for (k = 0; k <= 1; k++) {
    x = i * 1.5; y = j * 1.5; z = k * 1.5
    xr = x * c1 - y * s1; yr = x * s1 + y * c1
    printf "%.6f\t%.6f\t%.6f\n", xr, yr * c2 - z * s2, yr * s2 + z * c2
  }
}' > examples/tilted_block.txt
# The outline of an ellipse with half axes 8 and 3, turned by 25 degrees, as a count line and vertices.
awk 'BEGIN {
  n = 36; print n
  pi = atan2(0, -1); c = cos(25 * pi / 180); s = sin(25 * pi / 180)
  for (k = 0; k < n; k++) {
    a = 2 * pi * k / n; x = 8 * cos(a); y = 3 * sin(a)
    printf "%.4f\t%.4f\n", 10 + x * c - y * s, 20 + x * s + y * c
  }
}' > examples/outline.txt
