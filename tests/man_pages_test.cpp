// The installed tree: exactly the programs, their manual pages gzipped without name or time
// stamp, each page rendering with man(1) at 80 columns without a single warning, naming its
// program, this version and every message its program can print, and the licence in Debian's
// machine-readable copyright format.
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
    "contouraxes",  "contouraxes_area", "contouraxes_ls",  "contouraxes_sl", "contouraxes_width",
    "labelhull",    "labelmoments",     "meshaxes",        "meshaxes_lis",   "meshaxes_lsi",
    "meshaxes_sil", "meshaxes_sli",     "meshaxes_volume", "meshpoints",     "meshtext"};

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

TEST(InstalledTree, HoldsTheProgramsAndOnePagePerProgram) {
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

// What --help prints second is the description of the page's NAME section, the one line that
// says what the program does; it reads no standard input.
TEST(InstalledTree, HelpSummaryIsThePagesDescription) {
  for (const auto& p : kPrograms) {
    const fs::path page = kManDir / (p + ".1.gz");
    const std::string name = Shell("zcat '" + page.string() + "' | sed -n '/^\\.SH NAME/{n;p;q}'");
    const std::string lead = p + " \\- ";
    ASSERT_EQ(name.rfind(lead, 0), 0u) << name;
    const std::string help =
        Shell("echo '1 2 3' | '" + (kPrefix / INSTALL_BINDIR / p).string() + "' --help");
    EXPECT_EQ(help.substr(help.find('\n') + 1), name.substr(lead.size())) << p;
  }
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
  for (std::size_t i = 0; i < kFaultCount; ++i) {
    const auto fault = static_cast<Fault>(i);
    // The label tools never ask for the image's description, so its two messages cannot arise.
    if (fault == Fault::kNoMemoryForDescription || fault == Fault::kMissingDescription) continue;
    if (!IsReaderFailure(fault) && !IsReaderWarning(fault)) continue;
    std::string line = Failure(fault, "file").message();
    line.pop_back();  // the pages show the line without its line feed
    own.push_back(std::move(line));
  }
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
  for (const char* measure : {"area", "width"}) {
    const std::string name = std::string("contouraxes_") + measure;
    auto messages = PointToolMessages("usage : " + name + " file", false);
    messages.push_back("not a finite coordinate.");
    pages.push_back({name, messages});
  }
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
  for (const char* section :
       {"SYNOPSIS", "DESCRIPTION", "OPTIONS", "OUTPUT", "EXIT STATUS", "EXAMPLES"})
    EXPECT_NE(text.find(section), std::string::npos) << section;
}

// The pages are made from templates shared by several programs: each must name its own program,
// and the version it states is this build's.
TEST_P(ManPage, NamesItsProgramAndThisVersion) {
  const std::string& program = GetParam().program;
  const std::string text = RenderedText(kManDir / (program + ".1.gz"));
  for (const std::string& expected : {"NAME " + program + " - ", "SYNOPSIS " + program + " ",
                                      program + " --help " + program + " --version DESCRIPTION",
                                      program + " " + SHAPEMEASURE_VERSION + ",",
                                      std::string("shapemeasure ") + SHAPEMEASURE_VERSION + " "})
    EXPECT_NE(text.find(expected), std::string::npos) << "missing: " << expected << "\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Installed, ManPage, testing::ValuesIn(Pages()),
                         [](const testing::TestParamInfo<Page>& param) {
                           return param.param.program;
                         });

std::string Role(char letter) {
  return letter == 'l' ? "long" : letter == 's' ? "short" : "intermediate";
}

std::string SeeAlso(const std::string& text) { return text.substr(text.rfind("SEE ALSO")); }

// The pages of an angle-search family differ only in the cells of a table; each must describe the
// axis order its name spells (l long, i intermediate, s short) and refer to its siblings, not to
// itself.
TEST(AngleSearchPage, DescribesTheAxisOrderItsNameSpells) {
  const std::vector<std::string> orders = {"lis", "sil", "lsi", "sli"};
  for (const std::string& order : orders) {
    const std::string program = "meshaxes_" + order;
    const std::string text = RenderedText(kManDir / (program + ".1.gz"));
    // A search keeps the greatest extent for the long axis, the least for the short one; the
    // intermediate axis, fixed second, keeps what the first search kept.
    const auto greatest = [&](char c) { return c == 'l' || (c == 'i' && order[0] == 'l'); };
    const auto keep = [&](char c) { return std::string(greatest(c) ? "greatest" : "least"); };
    const auto beat = [&](char c) { return std::string(greatest(c) ? "greater" : "smaller"); };
    const auto extent = [&](char role) {
      std::string e = "E";
      return e += std::to_string(order.find(role) + 1);
    };
    const std::string replaced =
        beat(order[0]) == beat(order[1])
            ? beat(order[0]) + " in both searches"
            : beat(order[0]) + " (first search) or strictly " + beat(order[1]) + " (second search)";
    for (const std::string& expected :
         {"NAME " + program + " - oriented box around 3D points, " + Role(order[0]) +
              " axis first, then " + Role(order[1]) + ", by angle search",
          keep(order[0]) + " extent as the " + Role(order[0]) + " axis d1.",
          keep(order[1]) + " extent as the " + Role(order[1]) + " axis d2.",
          "is perpendicular to both and is the " + Role(order[2]) + " axis;",
          "only when its extent is strictly " + replaced + ",",
          "line 1 holds " + extent('s') + ", " + extent('i') + ", " + extent('l') + ".",
          "(the " + Role(order[0]) + " axis d1)"})
      EXPECT_NE(text.find(expected), std::string::npos) << program << " misses: " << expected;
    for (const std::string& other : orders)
      EXPECT_EQ(SeeAlso(text).find("meshaxes_" + other + "(1)") == std::string::npos,
                other == order)
          << program << " and meshaxes_" << other;
  }
  for (const std::string order : {"sl", "ls"}) {
    const std::string program = "contouraxes_" + order;
    const std::string text = RenderedText(kManDir / (program + ".1.gz"));
    const bool longest = order[0] == 'l';
    for (const std::string& expected :
         {"NAME " + program + " - oriented rectangle around 2D points, " + Role(order[0]) +
              " axis first, by angle search",
          std::string("extend ") + (longest ? "most" : "least") + ": its",
          "axis becomes the " + Role(order[0]) + " axis, and the " + Role(order[1]) + " axis",
          std::string("is strictly ") + (longest ? "greater" : "smaller") + ", so"})
      EXPECT_NE(text.find(expected), std::string::npos) << program << " misses: " << expected;
    const std::string sibling = "contouraxes_" + std::string(order.rbegin(), order.rend());
    EXPECT_NE(SeeAlso(text).find(sibling + "(1)"), std::string::npos) << program;
    EXPECT_EQ(SeeAlso(text).find(program + "(1)"), std::string::npos) << program;
  }
}

}  // namespace

}  // namespace shapemeasure
