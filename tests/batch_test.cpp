// The batch recipes of the README, examples/batch/measure-images and measure-meshes, run as a user
// would on a folder of generated files: one table, the file name first, one line per file and label
// (per file for meshes), in file-name order; a file that cannot be measured fails the whole run.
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
#include <vector>

#include "run_tool.hpp"
#include "tiff_builder.hpp"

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

// Runs a recipe with the tools of this build first on PATH.
ScriptRun RunScript(const std::string& script, const std::vector<std::string>& args) {
  const Folder errors;
  const std::string errPath = (errors.path() / "stderr").string();
  std::string command = "PATH=";
  command += Quote(TOOL_BIN_DIR);
  command += ":\"$PATH\" ";
  command += Quote(std::string(SOURCE_DIR) + "/examples/batch/" + script);
  for (const auto& a : args) {
    command += ' ';
    command += Quote(a);
  }
  command += " 2>";
  command += Quote(errPath);
  ScriptRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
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

TEST(BatchRecipe, MeasuresEveryImageOfAFolderIntoOneTableInNameOrder) {
  const Folder folder;
  // Listed out of order, one name with a blank, one with the other extension; the text file and the
  // sub-folder are not images of the folder.
  const std::vector<std::pair<std::string, std::string>> images = {
      {"b.tif", LabelImage(4,
                           "0110"
                           "0110"
                           "0022")},
      {"a cell.tif", LabelImage(3,
                                "111"
                                "030")},
      {"c.tiff", LabelImage(2,
                            "55"
                            "55")},
  };
  for (const auto& [name, bytes] : images) folder.Put(name, bytes);
  folder.Put("notes.txt", "not an image\n");
  fs::create_directory(folder.path() / "sub");
  folder.Put("sub/d.tif", LabelImage(1, "7"));

  std::string expected;
  for (const char* name : {"a cell.tif", "b.tif", "c.tiff"}) {
    const ToolRun run = RunTool("labelmoments", {(folder.path() / name).string(), "0.5", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    expected += Prefixed(name, run.out);
  }
  const ScriptRun run = RunScript("measure-images", {folder.path().string(), "0.5", "2"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3 + 3 + 1);  // labels per file

  // A file that is not a TIFF image fails the run, naming itself; no table is printed.
  const std::string bad = folder.Put("broken.tif", "not a TIFF file");
  const ScriptRun failed = RunScript("measure-images", {folder.path().string(), "0.5", "2"});
  EXPECT_NE(failed.status, 0);
  EXPECT_EQ(failed.out, "");
  EXPECT_NE(failed.err.find(bad + " : bad magic number.\n"), std::string::npos) << failed.err;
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
  folder.Put("readme.txt", "not a mesh\n");
  for (const std::vector<std::string>& tool :
       {std::vector<std::string>{}, std::vector<std::string>{"meshaxes_sil"}}) {
    const std::string name = tool.empty() ? "meshaxes" : tool[0];
    std::string expected;
    for (const char* file : {"m 1.mesh", "z.ply"}) {
      const ToolRun listing = RunTool("meshtext", {(folder.path() / file).string()});
      const ToolRun box = RunTool(name, {"-"}, {listing.out});
      ASSERT_EQ(box.status, 0) << box.err;
      expected += std::string(file) + "\t" + box.out.substr(0, box.out.find('\n') + 1);
    }
    std::vector<std::string> args = {folder.path().string()};
    args.insert(args.end(), tool.begin(), tool.end());
    const ScriptRun run = RunScript("measure-meshes", args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected) << name;
  }

  // A mesh cut short fails the run, naming the file.
  const std::string cut = folder.Put("cut.mesh", Mesh({{0, 0, 0}, {1, 1, 1}}).substr(0, 250));
  const ScriptRun failed = RunScript("measure-meshes", {folder.path().string()});
  EXPECT_NE(failed.status, 0);
  EXPECT_EQ(failed.out, "");
  EXPECT_NE(failed.err.find(cut + ": failed"), std::string::npos) << failed.err;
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
