// The README is a new user's map of the tree: every folder it lists is there, and every top-level
// folder of the tree is listed.
#include "common/run_process.h"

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
  // The tree is what git tracks when this is a checkout (a scratch folder of one's own is not
  // part of it), else what is there.
  std::set<std::string> tree;
  mp::test::ProcessResult files = mp::test::onPath("git")
                                      ? mp::test::runProcess({"git", "-C", root.string(), "ls-files"}, false)
                                      : mp::test::ProcessResult{};
  if (files.status == 0 && !files.output.empty()) {
    std::istringstream lines(files.output);
    for (std::string f; std::getline(lines, f);)
      if (size_t slash = f.find('/'); slash != std::string::npos) tree.insert(f.substr(0, slash));
  } else {
    for (const auto& entry : fs::directory_iterator(root))
      if (entry.is_directory()) tree.insert(entry.path().filename().string());
  }
  for (const std::string& name : tree) {
    if (name == "build" || name == ".git" || (name[0] == '.' && name != ".ci")) continue;
    EXPECT_TRUE(listed.count(name)) << name << "/ is in the tree but not in the README";
  }
}

}  // namespace
