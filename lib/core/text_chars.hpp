// text_chars — the character classes that the text readers test (numbers, point lines, range
// lists, the mesh header), written once so that every reader draws the same lines. They are those
// of the C locale, which is the one the programs run in: a reader that agrees with the C library's
// own scan must skip exactly what isspace skips.
#pragma once

namespace shapemeasure {

constexpr bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// The spaces that separate the fields of a line: those of isspace but the line feed, which ends the
// line. Written as plain comparisons, space first: the point reader's line scan tests every byte
// with it, and this form takes 3% fewer instructions there than deriving it from IsSpace
// (callgrind, reading a 1M-vertex listing: 497 M against 513 M).
constexpr bool IsBlank(int c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// isspace of the C locale: space, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool IsSpace(int c) { return c == '\n' || IsBlank(c); }

}  // namespace shapemeasure
