// `motorpool autoplay` as a user runs it: every mission of "Day 1" won from a fresh store, vehicle
// mode's car levels and its first rider level won, the same table for the same seed, plain answers
// for what cannot be played.
#include "common/scratch_test.h"
#include "platform/progress_store.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace mp::test {
namespace {

namespace fs = std::filesystem;

ProcessResult autoplay(const std::string& args) { return runMotorpool(splitArgs("autoplay " + args)); }

/// The closing table without the real-seconds column, the one thing that may differ between runs.
std::string table(const std::string& out) {
  std::istringstream in(out);
  std::string line, t;
  std::regex row(R"(^(\d+\s+\S+.*\S)\s+[0-9.]+$)");
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_match(line, m, row)) t += m[1].str() + "\n";
  return t;
}

class Autoplay : public ScratchTest {
 protected:
  Autoplay() : ScratchTest("autoplay") {}
};

TEST_F(Autoplay, WinsEveryMissionFromAFreshStoreAndUnlocksThemAll) {
  ProcessResult r = autoplay("--data-dir " + (dir / "data").string() + " --maps " + (dir / "maps").string());
  ASSERT_EQ(r.status, 0) << r.output;
  std::string t = table(r.output);
  std::istringstream rows(t);
  std::string row;
  int levels = 0;
  while (std::getline(rows, row)) {
    EXPECT_NE(row.find(" won "), std::string::npos) << row;
    ++levels;
    // Levels as the menu numbers them, from 1, in the table and the maps alike.
    EXPECT_EQ(row.rfind(std::to_string(levels) + " ", 0), 0u) << row;
    EXPECT_TRUE(fs::exists(dir / "maps" / ("mission_level_" + std::to_string(levels) + ".svg"))) << levels;
  }
  EXPECT_EQ(levels, 20) << "one mission per level button\n" << r.output;
  auto store = ProgressStore::open((dir / "data").string());
  EXPECT_EQ(store->getInt("UnlockedLevels", 0), levels);
  EXPECT_NE(r.output.find("store: UnlockedLevels = " + std::to_string(levels)), std::string::npos);
}

// Vehicle mode's twenty levels through the menu from a fresh store: the cars with their
// hand-overs, the trucks, and the riders on the joystick, who lead the soldiers away from the spot
// before they make for it.
TEST_F(Autoplay, WinsEveryVehicleModeLevelFromAFreshStore) {
  ProcessResult r = autoplay("--mode vehicle --data-dir " + (dir / "data").string() + " --maps " + (dir / "maps").string());
  ASSERT_EQ(r.status, 0) << r.output;
  std::istringstream rows(table(r.output));
  std::string row;
  int levels = 0;
  while (std::getline(rows, row)) {
    ++levels;
    EXPECT_EQ(row.rfind(std::to_string(levels) + " ", 0), 0u) << row;
    EXPECT_NE(row.find(" won "), std::string::npos) << row;
    EXPECT_TRUE(fs::exists(dir / "maps" / ("vehicle_level_" + std::to_string(levels) + ".svg"))) << levels;
  }
  EXPECT_EQ(levels, 20) << r.output;
  auto store = ProgressStore::open((dir / "data").string());
  EXPECT_EQ(store->getInt("UnlockedLevels1", 0), 20);
}

// To the bit: each row carries the hash of every object's pose, the store and the log.
TEST_F(Autoplay, TheSameSeedGivesTheSameTable) {
  ProcessResult a = autoplay("--levels 1-3 --seed 7 --state-hash"), b = autoplay("--levels 1-3 --seed 7 --state-hash");
  ASSERT_EQ(a.status, 0) << a.output;
  ASSERT_EQ(b.status, 0) << b.output;
  EXPECT_TRUE(std::regex_search(table(a.output), std::regex(R"(^1 .* [0-9a-f]{16}\n)"))) << a.output;
  EXPECT_EQ(table(a.output), table(b.output));
}

TEST_F(Autoplay, SaysPlainlyWhatItCannotPlay) {
  struct Case {
    const char* args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"--mode vehicle --levels 21", 2, "vehicle mode has only 20 levels"},
      {"--mode vehicle --levels 3", 2, "level 3 cannot be chosen in the menu"},
      {"--levels 4-5", 2, "level 4 cannot be chosen in the menu"},
      {"--levels 4-2", 2, "--levels takes A-B"},
      {"--levels 0", 2, "--levels takes A-B"},
      {"--levels 21", 2, "the menu has no level 21"},
      {"--levels 1-1 --mode all", 0, "vehicle mode\nlevel"},
  };
  for (const Case& c : cases) {
    ProcessResult r = autoplay(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
  }
}

// Exit status 1 means a level was played and lost: here the first mission gets one second.
TEST_F(Autoplay, ALevelPlayedAndLostExitsOneAndTheRestAreNotPlayed) {
  fs::create_directories(dir);
  fs::copy(MP_CONTENT_DIR, dir / "content", fs::copy_options::recursive);
  fs::path scene = dir / "content" / "scenes" / "day1.json";
  std::string text;
  {
    std::ifstream in(scene);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::regex firstLimit(R"(("timeToCompleteLevels": \[\s*)60,)");
  ASSERT_TRUE(std::regex_search(text, firstLimit)) << "the first mission's limit moved in the scene file";
  text = std::regex_replace(text, firstLimit, "$011,", std::regex_constants::format_first_only);
  std::ofstream(scene) << text;
  ProcessResult r = autoplay("--content " + (dir / "content").string() + " --levels 1-2");
  EXPECT_EQ(r.status, 1) << r.output;
  std::string t = table(r.output);
  EXPECT_EQ(t.rfind("1      failed", 0), 0u) << t;
  EXPECT_NE(r.output.find("2      not played"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace mp::test
