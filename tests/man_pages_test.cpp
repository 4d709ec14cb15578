// The installed tree: exactly the twelve programs, their manual pages gzipped without name or time
// stamp, each page rendering with man(1) at 80 columns without a single warning and naming every
// message its program can print, and the licence in Debian's machine-readable copyright format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "image/rif.hpp"

namespace shapemeasure {

namespace {

namespace fs = std::filesystem;

const fs::path kPrefix = INSTALL_PREFIX;
const fs::path kManDir = kPrefix / INSTALL_MANDIR / "man1";
// The default documentation folder of GNUInstallDirs, which the test build keeps.
const fs::path kCopyright = kPrefix / "share/doc/shapemeasure/copyright";

const std::vector<std::string> kPrograms = {
    "contouraxes",     "contouraxes_ls", "contouraxes_sl", "labelhull",    "labelmoments",
    "meshaxes",        "meshaxes_lis",   "meshaxes_lsi",   "meshaxes_sil", "meshaxes_sli",
    "meshaxes_volume", "meshpoints",     "meshtext"};

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

TEST(InstalledTree, HoldsTheTwelveProgramsAndOnePagePerProgram) {
  EXPECT_EQ(Names(kPrefix / INSTALL_BINDIR), kPrograms);
  std::vector<std::string> pages;
  for (const auto& p : kPrograms) pages.push_back(p + ".1.gz");
  EXPECT_EQ(Names(kManDir), pages);
}

// gzip -9n: the header holds no file name (flag bit 3) and no time stamp (bytes 4 to 7), so a page
// packs to the same bytes in every build.
TEST(InstalledTree, PagesAreGzippedWithoutNameOrTime) {
  for (const auto& p : kPrograms) {
    const std::string bytes = Contents(kManDir / (p + ".1.gz"));
    ASSERT_GE(bytes.size(), 10u) << p;
    EXPECT_EQ(bytes.substr(0, 3), std::string("\x1f\x8b\x08", 3)) << p;
    EXPECT_EQ(bytes[3] & 0x08, 0) << p << ": file name stored";
    EXPECT_EQ(bytes.substr(4, 4), std::string(4, '\0')) << p << ": time stamp stored";
  }
}

// Debian's machine-readable format: header paragraph, then a Files paragraph whose License field
// names MIT and carries the text as continuation lines (each starting with a blank, an empty line
// written " ."), since an empty line would end the paragraph.
TEST(InstalledTree, HoldsTheCopyrightInDebianFormat) {
  const std::string text = Contents(kCopyright);
  ASSERT_EQ(
      text.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
      0u)
      << text;
  const auto licence = text.find("\nFiles: *\nCopyright: ");
  ASSERT_NE(licence, std::string::npos) << text;
  const auto field = text.find("\nLicense: MIT\n", licence);
  ASSERT_NE(field, std::string::npos) << text;
  const std::string body = text.substr(field + std::string("\nLicense: MIT\n").size());
  EXPECT_NE(body.find(" Permission is hereby granted, free of charge"), std::string::npos) << body;
  std::size_t start = 0;
  for (std::size_t end; (end = body.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_EQ(body[start], ' ') << "not a continuation line: " << body.substr(start, end - start);
  EXPECT_EQ(start, body.size()) << "no line end at the end";
}

// The text as a reader sees it, as one line: words broken by hyphenation joined again, every run of
// blanks and line ends one blank.
std::string RenderedText(const fs::path& page) {
  const std::string raw =
      Shell("MANWIDTH=80 LC_ALL=C.UTF-8 MANPAGER=cat man -l '" + page.string() + "' 2>/dev/null");
  std::string text;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    static const std::string kHyphen = "\u2010";  // a word broken at the end of a line
    if (raw.compare(i, kHyphen.size(), kHyphen) == 0 && i + kHyphen.size() < raw.size() &&
        raw[i + kHyphen.size()] == '\n') {
      i += kHyphen.size();
      while (i + 1 < raw.size() && raw[i + 1] == ' ') ++i;
      continue;
    }
    const char c = raw[i];
    const bool blank = c == ' ' || c == '\n' || c == '\t';
    if (!blank)
      text += c;
    else if (!text.empty() && text.back() != ' ')
      text += ' ';
  }
  return text;
}

struct Page {
  std::string program;
  std::vector<std::string> messages;
};

std::vector<std::string> PointToolMessages(const std::string& usage, bool step) {
  std::vector<std::string> m = {usage};
  if (step) m.push_back("bad step of angle in degree.");
  for (const char* text :
       {"file not found.", "memory allocation error.", "no point found.", "write error."})
    m.push_back(text);
  return m;
}

// The label tools: their usage line and own messages, then every message and warning of the image
// reader in the form they take on standard error, after the path ("file" in the pages).
std::vector<std::string> LabelToolMessages(std::vector<std::string> own) {
  for (const std::string_view text : rif::message::kFailures) {
    // The label tools never ask for the image's description, so its two messages cannot arise.
    if (text == rif::message::kNoMemoryForDescription || text == rif::message::kMissingDescription)
      continue;
    own.push_back("file : " + std::string(text));
  }
  for (const std::string_view text : rif::message::kWarnings)
    own.push_back("file : " + std::string(text) + " (warning).");
  return own;
}

std::vector<Page> Pages() {
  std::vector<Page> pages;
  for (const char* order : {"lis", "sil", "lsi", "sli"}) {
    const std::string name = std::string("meshaxes_") + order;
    pages.push_back({name, PointToolMessages("usage : " + name + " file {step}", true)});
  }
  for (const char* order : {"sl", "ls"}) {
    const std::string name = std::string("contouraxes_") + order;
    pages.push_back({name, PointToolMessages("usage : " + name + " file {step}", true)});
  }
  pages.push_back({"meshaxes", PointToolMessages("usage : meshaxes file", false)});
  pages.push_back({"contouraxes", PointToolMessages("usage : contouraxes file", false)});
  pages.push_back({"meshaxes_volume", PointToolMessages("usage : meshaxes_volume file", false)});
  pages.back().messages.push_back("not a finite coordinate.");
  pages.push_back({"meshtext",
                   {"usage : meshtext MESH", "file not found.", "bad header.", "bad vertex.",
                    "bad face.", "write error."}});
  pages.push_back(
      {"meshpoints",
       {"usage : meshpoints file", "file not found.", "unknown mesh format.",
        "bad header: no format line.", "bad header: unknown format.",
        "bad header: bad element line.", "bad header: count out of range.",
        "bad header: bad property line.", "bad header: property outside an element.",
        "bad header: unknown type.", "bad header: unknown line.", "bad header: line too long.",
        "bad header: too many properties.", "bad header: no end_header.",
        "bad header: no vertex element.", "bad header: repeated vertex element.",
        "bad header: no x, y and z vertex properties.", "bad vertex.", "write error."}});
  pages.push_back({"labelmoments",
                   LabelToolMessages({"usage : labelmoments TIFF unitX unitY", "bad unit length.",
                                      "memory allocation error.", "write error."})});
  pages.push_back(
      {"labelhull", LabelToolMessages({"usage : labelhull orgTIFF rangeList", "bad range list.",
                                       "memory allocation error.", "write error."})});
  return pages;
}

void PrintTo(const Page& page, std::ostream* out) { *out << page.program; }

class ManPage : public testing::TestWithParam<Page> {};

TEST_P(ManPage, RendersWithoutWarnings) {
  const fs::path page = kManDir / (GetParam().program + ".1.gz");
  ASSERT_TRUE(fs::exists(page)) << page;
  EXPECT_EQ(Shell("MANWIDTH=80 LC_ALL=C.UTF-8 MANPAGER=cat man --warnings -l '" + page.string() +
                  "' 2>&1 >/dev/null"),
            "");
  EXPECT_EQ(Shell("gzip -dc '" + page.string() + "' | groff -ww -man -Tutf8 -z 2>&1"), "");
}

TEST_P(ManPage, NamesEveryMessageOfItsProgram) {
  const std::string text = RenderedText(kManDir / (GetParam().program + ".1.gz"));
  ASSERT_NE(text.find("DIAGNOSTICS"), std::string::npos) << text;
  for (const auto& message : GetParam().messages)
    EXPECT_NE(text.find(message), std::string::npos) << "not named: " << message;
  // Every page shows the program's synopsis and how its output is laid out.
  for (const char* section : {"SYNOPSIS", "DESCRIPTION", "OUTPUT", "EXIT STATUS", "EXAMPLES"})
    EXPECT_NE(text.find(section), std::string::npos) << section;
}

INSTANTIATE_TEST_SUITE_P(Installed, ManPage, testing::ValuesIn(Pages()),
                         [](const testing::TestParamInfo<Page>& param) {
                           return param.param.program;
                         });

}  // namespace

}  // namespace shapemeasure
