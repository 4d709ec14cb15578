// text_chars — the character classes that the text readers test (numbers, point lines, range
// lists, the mesh header), written once so that every reader draws the same lines. They are those
// of the C locale, which is the one the programs run in: a reader that agrees with the C library's
// own scan must skip exactly what isspace skips.
#pragma once

constexpr bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// isspace of the C locale: space, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool IsSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The spaces that separate the fields of a line: all but the line feed, which ends the line.
constexpr bool IsBlank(int c) { return c != '\n' && IsSpace(c); }
