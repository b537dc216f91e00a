// The README is a new user's map of the tree: every folder it lists is there, and every top-level
// folder of the tree is listed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(Readme, ListsEveryTopLevelFolderOfTheTreeAndNoOther) {
  fs::path root = fs::path(MP_TEST_DIR).parent_path();
  std::ifstream in(root / "README.md");
  ASSERT_TRUE(in) << root;
  std::string line;
  bool inFolders = false, inBlock = false;
  std::set<std::string> listed;
  std::regex folder(R"((^|\s)(\.?[a-z][a-z_]*)/)");
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) inFolders = line == "## The folders";
    if (!inFolders) continue;
    if (line.rfind("```", 0) == 0) {
      inBlock = !inBlock;
      continue;
    }
    // Only the first column names folders; the descriptions may mention others.
    if (!inBlock || line.empty() || line[0] == ' ') continue;
    std::string names = line.substr(0, line.find("  "));
    for (std::sregex_iterator it(names.begin(), names.end(), folder), end; it != end; ++it) listed.insert((*it)[2]);
  }
  ASSERT_FALSE(listed.empty()) << "no folder block under '## The folders'";
  for (const std::string& f : listed) EXPECT_TRUE(fs::is_directory(root / f)) << f << "/ is listed but not there";
  for (const auto& entry : fs::directory_iterator(root)) {
    std::string name = entry.path().filename().string();
    if (!entry.is_directory() || name == "build" || name == ".git" || (name[0] == '.' && name != ".ci")) continue;
    EXPECT_TRUE(listed.count(name)) << name << "/ is in the tree but not in the README";
  }
}

}  // namespace
