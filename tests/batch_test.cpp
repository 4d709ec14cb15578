// The batch recipes of the README, examples/batch/measure-images and measure-meshes, run as a user
// would on a folder of generated files: one table, the file name first, one line per file and label
// (per file for meshes), in file-name order; a file that cannot be measured is left out, named on
// standard error, and makes the status 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/run_tool.hpp"
#include "support/tiff_builder.hpp"

namespace shapemeasure {

namespace {

namespace fs = std::filesystem;

struct ScriptRun {
  std::string out;
  std::string err;
  int status = -1;
};

class Folder {
 public:
  Folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/batch-XXXXXX";
    path_ = mkdtemp(pattern.data());
  }
  ~Folder() { fs::remove_all(path_); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  std::string Put(const std::string& name, const std::string& bytes) const {
    const std::string path = (path_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A shell command that runs a recipe with the tools of this build first on PATH.
std::string ScriptCommand(const std::string& script, const std::vector<std::string>& args) {
  std::string command = "PATH=";
  command += Quote(TOOL_BIN_DIR);
  command += ":\"$PATH\" ";
  command += Quote(std::string(SOURCE_DIR) + "/examples/batch/" + script);
  for (const auto& a : args) {
    command += ' ';
    command += Quote(a);
  }
  return command;
}

// Runs a shell command; its standard output and exit status.
ScriptRun RunShell(const std::string& command) {
  ScriptRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  return run;
}

// Runs a recipe with its standard error in a file, as a scheduled job or a redirect would have it.
ScriptRun RunScript(const std::string& script, const std::vector<std::string>& args) {
  const Folder errors;
  const std::string errPath = (errors.path() / "stderr").string();
  ScriptRun run = RunShell(ScriptCommand(script, args) + " 2>" + Quote(errPath));
  std::stringstream err;
  err << std::ifstream(errPath).rdbuf();
  run.err = err.str();
  return run;
}

// Each line of a tool's output with the file name and a tab in front.
std::string Prefixed(const std::string& name, const std::string& output) {
  std::string table;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) table += name + "\t" + line + "\n";
  return table;
}

std::string LabelImage(std::uint32_t width, const std::string& labels) {
  const auto height = static_cast<std::uint32_t>(labels.size() / width);
  std::string samples;
  for (char c : labels) samples += static_cast<char>(c - '0');
  return StripImage(width, height, 8, {samples}).Build();
}

// Each line of a tool's messages with the file's path in front, as the recipes list a failure.
std::string Named(const std::string& path, const std::string& messages) {
  std::string named;
  std::istringstream lines(messages);
  for (std::string line; std::getline(lines, line);) named += path + ": " + line + "\n";
  return named;
}

// A folder of label images under names that test the matching and the order: extensions in any
// case, a blank, and a name that is the start of another one ("a.tif", "a.tif.TIFF"), which sorts
// otherwise once a suffix is added to both; beside them, files and a sub-folder that are not images
// of the folder.
class ImageFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<std::pair<std::string, std::string>> images = {
        {"b.TIF", LabelImage(4,
                             "0110"
                             "0110"
                             "0022")},
        {"a cell.tif", LabelImage(3,
                                  "111"
                                  "030")},
        {"c.Tiff", LabelImage(2,
                              "55"
                              "55")},
        {"a.tif.TIFF", LabelImage(1, "4")},
        {"d.tiff", LabelImage(2, "01")},
        {"a.tif", LabelImage(2, "30")},
    };
    for (const auto& [name, bytes] : images) folder.Put(name, bytes);
    folder.Put("notes.txt", "not an image\n");
    folder.Put("e.tif.txt", "not an image\n");
    fs::create_directory(folder.path() / "sub");
    folder.Put("sub/d.tif", LabelImage(1, "7"));
    for (const char* name : {"a cell.tif", "a.tif", "a.tif.TIFF", "b.TIF", "c.Tiff", "d.tiff"}) {
      const ToolRun run = RunTool("labelmoments", {(folder.path() / name).string(), "0.5", "2"});
      ASSERT_EQ(run.status, 0) << run.err;
      table += Prefixed(name, run.out);
    }
  }

  ScriptRun Measure() const {
    return RunScript("measure-images", {folder.path().string(), "0.5", "2"});
  }

  Folder folder;
  std::string table;  // the table of the images above, as labelmoments measures each one
};

TEST_F(ImageFolder, MeasuresEveryImageIntoOneTableInNameOrder) {
  const ScriptRun run = Measure();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");  // and so no progress text either: standard error is not a terminal
  EXPECT_EQ(run.out, table);
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3 + 3 + 1 + 1 + 2 + 2);
}

// Files that are not TIFF images, or not whole ones, are each named with the tool's message, in
// file-name order, and fail the run; every other image is still in the table.
TEST_F(ImageFolder, GoesPastImagesThatCannotBeMeasuredAndNamesThem) {
  std::string messages;
  for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"Z.TIF", ""},
                                    {"broken.tif", "not a TIFF file"},
                                    {"half.tiff", LabelImage(4, "01230123").substr(0, 40)}}) {
    const std::string path = folder.Put(name, bytes);
    const ToolRun run = RunTool("labelmoments", {path, "0.5", "2"});
    ASSERT_NE(run.status, 0) << name;
    messages += Named(path, run.err);
  }
  const ScriptRun run = Measure();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, table);
  EXPECT_EQ(run.err, messages);
  const std::string broken = (folder.path() / "broken.tif").string();
  EXPECT_NE(run.err.find(broken + ": " + broken + " : bad magic number.\n"), std::string::npos);
}

// On a terminal a progress line counts the finished files in place and is wiped before the
// messages; the count rises one by one whichever job ends first. Through a pipe, as in a file,
// standard error holds the messages alone.
TEST_F(ImageFolder, ShowsProgressOnlyOnATerminal) {
  const std::string bad = folder.Put("broken.tif", "not a TIFF file");
  const std::string message = bad + ": " + bad + " : bad magic number.";
  const std::string command = ScriptCommand("measure-images", {folder.path().string(), "0.5", "2"});

  const ScriptRun piped = RunShell(command + " 2>&1 >/dev/null");
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.out, message + "\n");

  if (std::system("script -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) for a terminal";
  // script runs the recipe on a pseudo-terminal and copies what it shows; the terminal ends lines
  // with CR LF.
  const ScriptRun shown =
      RunShell("script -qec " + Quote(command + " >/dev/null") + " /dev/null </dev/null");
  std::string expected;
  for (const char* count : {"1", "2", "3", "4", "5", "6", "7"}) {
    expected += '\r';
    expected += count;
    expected += "/7 files";
  }
  expected += '\r';
  expected.append(std::string_view("7/7 files").size(), ' ');
  expected += '\r';
  expected += message;
  expected += "\r\n";
  EXPECT_EQ(shown.status, 1);
  EXPECT_EQ(shown.out, expected);
}

struct Vertex {
  float x, y, z;
};

std::string Mesh(const std::vector<Vertex>& vertices) {
  std::string bytes = std::string("ply\nformat binary_little_endian 1.0\nelement vertex ") +
                      std::to_string(vertices.size()) +
                      "\nproperty float x\nproperty float y\nproperty float z\nelement face 1\n"
                      "property uchar red\nproperty uchar green\nproperty uchar blue\n"
                      "property list uchar int vertex_indices\nend_header\n";
  auto Put4 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  for (const auto& v : vertices)
    for (float c : {v.x, v.y, v.z}) {
      std::uint32_t bits;
      std::memcpy(&bits, &c, sizeof bits);
      Put4(bits);
    }
  bytes += std::string("\x10\x20\x30\x03", 4);
  for (std::uint32_t i : {0u, 1u, 2u}) Put4(i);
  return bytes;
}

TEST(BatchRecipe, MeasuresEveryMeshOfAFolderWithTheChosenTool) {
  const Folder folder;
  folder.Put("z.ply", Mesh({{0, 0, 0}, {4, 0, 0}, {0, 2, 0}, {4, 2, 1}}));
  folder.Put("m 1.mesh", Mesh({{1, 1, 1}, {-3, 0.5f, 2}, {0, 0, 5}}));
  folder.Put("B.PLY", Mesh({{0, 0, 0}, {1, 0, 0}, {0, 3, 0}, {0, 0, 2}}));
  folder.Put("n.Mesh", Mesh({{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  folder.Put("t.Obj", "# a tetrahedron\nv 0 0 0\nv 2 0 0\nv 0 1 0\nv 0 0 3.5\nf 1 2 3\n");
  folder.Put("s.STL",
             "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 3 0 0\nvertex 0 1 0\n"
             "endloop\nendfacet\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 0 1 0\n"
             "vertex 0 0 2\nendloop\nendfacet\nendsolid s\n");
  folder.Put("readme.txt", "not a mesh\n");
  const std::vector<std::string> good = {"B.PLY", "m 1.mesh", "n.Mesh", "s.STL", "t.Obj", "z.ply"};
  // A mesh cut short and a file that is no mesh: each is named with meshpoints' message, not with
  // the complaint of the tool that then got no points.
  const std::string cut = folder.Put("cut.mesh", Mesh({{0, 0, 0}, {1, 1, 1}}).substr(0, 250));
  const std::string text = folder.Put("X.ply", "not a mesh\n");
  const std::string messages = text + ": unknown mesh format.\n" + cut + ": bad vertex.\n";
  for (const std::vector<std::string>& tool :
       {std::vector<std::string>{}, std::vector<std::string>{"meshaxes_sil"}}) {
    const std::string name = tool.empty() ? "meshaxes" : tool[0];
    std::string expected;
    for (const auto& file : good) {
      const ToolRun listing = RunTool("meshpoints", {(folder.path() / file).string()});
      const ToolRun box = RunTool(name, {"-"}, {listing.out});
      ASSERT_EQ(box.status, 0) << box.err;
      expected += file + "\t" + box.out.substr(0, box.out.find('\n') + 1);
    }
    std::vector<std::string> args = {folder.path().string()};
    args.insert(args.end(), tool.begin(), tool.end());
    const ScriptRun run = RunScript("measure-meshes", args);
    EXPECT_EQ(run.status, 1) << name;
    EXPECT_EQ(run.out, expected) << name;
    EXPECT_EQ(run.err, messages) << name;
  }
}

// A wrong number of arguments gets the usage line and status 2 before anything is measured.
TEST(BatchRecipe, WrongArgumentCountsGetTheUsageLine) {
  const Folder folder;
  const std::string images = "usage: measure-images FOLDER UNITX UNITY\n";
  const std::string meshes = "usage: measure-meshes FOLDER [TOOL]\n";
  const std::string dir = folder.path().string();
  const struct {
    const char* script;
    std::vector<std::string> args;
    const std::string& usage;
  } cases[] = {
      {"measure-images", {}, images},
      {"measure-images", {dir, "1"}, images},
      {"measure-images", {dir, "1", "1", "1"}, images},
      {"measure-meshes", {}, meshes},
      {"measure-meshes", {dir, "meshaxes", "x"}, meshes},
  };
  for (const auto& c : cases) {
    const ScriptRun run = RunScript(c.script, c.args);
    EXPECT_EQ(run.status, 2) << c.script << ' ' << c.args.size();
    EXPECT_EQ(run.err, c.usage) << c.script << ' ' << c.args.size();
    EXPECT_EQ(run.out, "");
  }
}

// The README links each recipe's file rather than a copy of it, so what users open is what is
// tested; a renamed or moved script breaks the link, and this test.
TEST(BatchRecipe, ReadmeLinksTheRecipesAsTested) {
  std::stringstream readme;
  readme << std::ifstream(std::string(SOURCE_DIR) + "/README.md").rdbuf();
  for (const char* script : {"measure-images", "measure-meshes"}) {
    const std::string path = std::string("examples/batch/") + script;
    ASSERT_TRUE(std::ifstream(std::string(SOURCE_DIR) + "/" + path).good()) << path;
    EXPECT_NE(readme.str().find("](" + path + ")"), std::string::npos)
        << "README.md does not link " << path;
  }
}

}  // namespace

}  // namespace shapemeasure
