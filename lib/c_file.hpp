// c_file — a C stream that closes itself when its owner goes, for the readers that open the file
// they are given. A stream the caller hands in (standard input) is never put in one.
#pragma once

#include <cstdio>
#include <memory>

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;
